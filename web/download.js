// download.js: the download link and the choice of the file's format. The file is made by the
// host's own code in the worker (the same decode, run and encode as `button-host apply`), only
// when the link is clicked: the views hold only what is on screen, and encoding a large picture
// after every move of a control would cost more than the filter. The click that finds no file
// ready waits for it, then clicks again; a file that cannot be made is reported, never passed
// over.

// link: the <a>. make(): a promise of the file as a Blob, rejected with an Error whose message
// says why there is none. onFailed(message). Returns {offer(name), withdraw()}: offer whenever
// the page shows a new result or a new format is chosen, to be downloaded under name; withdraw
// while it shows none.
export function createDownload(link, make, onFailed) {
    let generation = 0;
    let url = null;

    function forget() {
        generation += 1;
        if (url) URL.revokeObjectURL(url);
        url = null;
        link.href = '#';
        link.removeAttribute('aria-busy');
    }

    link.addEventListener('click', (event) => {
        if (link.getAttribute('aria-disabled') === 'true') {
            event.preventDefault();
            return;
        }
        if (url) return;  // the file is ready: the browser downloads it
        event.preventDefault();
        if (link.getAttribute('aria-busy') === 'true') return;
        const asked = generation;
        link.setAttribute('aria-busy', 'true');
        make().then(
            (blob) => {
                if (asked !== generation) return;
                link.removeAttribute('aria-busy');
                url = URL.createObjectURL(blob);
                link.href = url;
                link.click();
            },
            (error) => {
                if (asked !== generation) return;
                link.removeAttribute('aria-busy');
                onFailed(error.message);
            });
    });

    return {
        offer(name) {
            forget();
            link.download = name;
            link.setAttribute('aria-disabled', 'false');
        },
        withdraw() {
            forget();
            link.setAttribute('aria-disabled', 'true');
        },
    };
}

// The format controls: select (its options the formats the host writes), the quality range with
// its output, the lossless box (a format whose quality 100 loses nothing), the rows to hide for formats without them, and the
// download link, whose text names the format. onChange() after every change.
export function createFormatChoice(parts, onChange) {
    const {select, quality, qualityShown, lossless, qualityRows, losslessRows, link} = parts;
    let writers = [];
    let own = null;  // {format, extension} of the picture shown, when the host writes its format

    function chosen() { return writers.find((writer) => writer.name === select.value); }

    // What each format takes is the host's to say (its writers' list): a quality, and whether
    // quality 100 loses nothing (then offered as "lossless").
    function show() {
        const name = select.value;
        const writer = chosen();
        for (const row of qualityRows)
            row.hidden = !(writer && writer.quality > 0);
        for (const row of losslessRows)
            row.hidden = !(writer && writer.lossless);
        quality.disabled = Boolean(writer && writer.lossless && lossless.checked);
        qualityShown.value = quality.value;
        link.textContent = name ? `Download ${name}` : 'Download';
    }

    select.addEventListener('change', () => {
        show();
        onChange();
    });
    quality.addEventListener('input', () => {
        show();
        onChange();
    });
    lossless.addEventListener('change', () => {
        show();
        onChange();
    });

    return {
        // The formats the host writes, from the worker: [{name, quality, lossless, type,
        // extensions}], the one to fall back on first; quality is the one it writes at by default.
        setWriters(list) {
            writers = list;
            const withQuality = list.find((writer) => writer.quality > 0);
            if (withQuality) quality.value = String(withQuality.quality);
            select.replaceChildren(...list.map(({name}) => new Option(name, name)));
            show();
        },
        // A new picture: its own format is chosen where the host writes it, else the first.
        setPicture(format, extension) {
            own = format ? {format, extension} : null;
            if (writers.some((writer) => writer.name === format))
                select.value = format;
            else if (writers.length > 0)
                select.value = writers[0].name;
            show();
        },
        // What the host is asked for: {extension, quality, type}. The picture's own extension
        // where its own format is chosen (a .tiff stays .tiff), else the format's first.
        options() {
            const writer = chosen();
            const extension =
                own && own.format === writer.name ? own.extension : writer.extensions[0];
            const value = writer.lossless && lossless.checked ? 100 : Number(quality.value);
            return {extension, quality: value, type: writer.type || 'application/octet-stream'};
        },
    };
}

// download.js: the "Download PNG" link. The whole result is made and encoded only when the link
// is clicked: the views hold only what is on screen, and encoding a large picture after every
// move of a control would cost more than the filter. The click that finds no file ready waits
// for it, then clicks again; a file that cannot be made is reported, never passed over.

// link: the <a>. make(): a promise of the PNG as a Blob, rejected with an Error whose message
// says why there is none. onFailed(message). Returns {offer(name), withdraw()}: offer whenever
// the page shows a new result, to be downloaded under name; withdraw while it shows none.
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

// The PNG of RGBA pixels, width x height, encoded by the browser; rejected when it cannot be
// (toBlob gives null when the canvas is past what the browser will hold or encode).
export function encodePng(width, height, pixels) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) {
        return Promise.reject(
            new Error(`The browser has no canvas of ${width} × ${height} for the download.`));
    }
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    return new Promise((done, failed) => canvas.toBlob((blob) => {
        canvas.width = 1;
        canvas.height = 1;
        if (blob)
            done(blob);
        else
            failed(new Error(
                `The browser could not encode the ${width} × ${height} result as ` +
                'PNG (it may be short of memory).'));
    }, 'image/png'));
}

// download.js: the "Download PNG" link. The result canvas is encoded by the browser only when the
// link is clicked, since encoding a large picture after every move of a control would cost more
// than the filter; the click that finds no file ready waits for the encoding, then clicks again.

// Returns {offer(name), withdraw()}: offer whenever the canvas shows a new result, to be downloaded
// under name; withdraw while it shows none.
export function createDownload(link, canvas) {
    let generation = 0;
    let url = null;

    function forget() {
        generation += 1;
        if (url) URL.revokeObjectURL(url);
        url = null;
        link.href = '#';
    }

    link.addEventListener('click', (event) => {
        if (link.getAttribute('aria-disabled') === 'true') {
            event.preventDefault();
            return;
        }
        if (url) return;  // the file is ready: the browser downloads it
        event.preventDefault();
        const asked = generation;
        canvas.toBlob((blob) => {
            if (!blob || asked !== generation) return;
            url = URL.createObjectURL(blob);
            link.href = url;
            link.click();
        }, 'image/png');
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

// picture.js: what the page knows of a picture file before the worker decodes it, and the names
// and numbers it shows.

// The most pixels the page takes: past it the browser's memory gives out (the picture, the
// module's bevel and the download's canvas each hold several bytes a pixel, and a canvas holds
// at most 2^28 pixels). The same default as button-host's --max-pixels.
export const pixelLimit = 256e6;

// {width, height} of the picture in blob as the browser reads it (its orientation applied), or
// null when the browser cannot read it. The browser reads the size from the file's header and
// decodes the pixels only when they are drawn, which this never does, so a picture far past the
// limit costs nothing here.
export async function pictureSize(blob) {
    const url = URL.createObjectURL(blob);
    const image = new Image();
    try {
        await new Promise((loaded, failed) => {
            image.onload = loaded;
            image.onerror = failed;
            image.src = url;
        });
        return {width: image.naturalWidth, height: image.naturalHeight};
    } catch {
        return null;
    } finally {
        URL.revokeObjectURL(url);
    }
}

export function megapixels(width, height) {
    const count = (width * height) / 1e6;
    return `${count >= 10 ? Math.round(count) : count.toPrecision(2)} megapixels`;
}

// Why a picture of width x height is refused, or null when it is taken.
export function tooLarge(name, width, height) {
    if (width * height <= pixelLimit) return null;
    return `${name} is ${width} × ${height} pixels (${megapixels(width, height)}), more than ` +
        `the ${megapixels(pixelLimit, 1)} this page can hold in the browser's memory.`;
}

// Why a picture within the limit cannot be taken all the same: the browser gave the page less
// memory than it needs.
export function shortOfMemory(name, width, height) {
    return `${name} is ${width} × ${height} pixels (${megapixels(width, height)}): ` +
        'this browser did not give the page the memory to hold it.';
}

// The name a result is downloaded under: "holiday.jpg" gives "holiday-button.png".
export function resultName(fileName) {
    const stem = fileName.replace(/\.[^./\\]*$/, '') || 'picture';
    return `${stem}-button.png`;
}

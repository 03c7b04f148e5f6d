// picture.js: the page's limit on a picture's size, and the names and numbers it shows.

// The most pixels the page takes: past it the browser's memory gives out (the picture, the
// module's bevel and the download's decode each hold several bytes a pixel, all within the
// 4 GiB a WebAssembly instance addresses). Just under button-host's default --max-pixels
// (2^28), so that the page's own message, which names no option, is the one shown.
export const pixelLimit = 256e6;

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

// The name a result is downloaded under, with the extension of its format: "holiday.jpg" and
// "png" give "holiday-button.png".
export function resultName(fileName, extension) {
    const stem = fileName.replace(/\.[^./\\]*$/, '') || 'picture';
    return `${stem}-button.${extension}`;
}

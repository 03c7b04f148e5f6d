// picture.js: a picture file decoded by the browser into RGBA rows, as the file holds them.
//
// The filter must see the file's own colour values, so the browser is asked to convert no colour
// profile and to leave the colours unmultiplied by alpha. Browsers that do not know these options
// ignore them. A canvas keeps its pixels multiplied by alpha, so the colours of partly transparent
// pixels may come out a rounding step off; opaque pixels pass through unchanged.

// {width, height, pixels: ImageData} of the picture in blob; throws when the browser cannot
// decode it.
export async function decodePicture(blob) {
    const bitmap = await createImageBitmap(blob, {
        colorSpaceConversion: 'none',
        premultiplyAlpha: 'none',
    });
    const {width, height} = bitmap;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return {width, height, pixels: context.getImageData(0, 0, width, height)};
}

// The name a result is downloaded under: "holiday.jpg" gives "holiday-button.png".
export function resultName(fileName) {
    const stem = fileName.replace(/\.[^./\\]*$/, '') || 'picture';
    return `${stem}-button.png`;
}

// compare.js: the before/after split. The picture as it was lies over the result and shows left of
// the split only; the split follows its slider, and a click or drag on the picture moves it there.

export function watchSplit(slider, compare) {
    const place = () => compare.style.setProperty('--split', `${slider.value}%`);
    slider.addEventListener('input', place);

    const follow = (event) => {
        const box = compare.getBoundingClientRect();
        const share = Math.min(Math.max((event.clientX - box.left) / box.width, 0), 1);
        slider.value = String(Math.round(share * 100));
        place();
    };
    compare.addEventListener('pointerdown', (event) => {
        compare.setPointerCapture(event.pointerId);
        follow(event);
    });
    compare.addEventListener('pointermove', (event) => {
        if (compare.hasPointerCapture(event.pointerId)) follow(event);
    });
    place();
}

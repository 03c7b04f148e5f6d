// compare.js: the before/after split, shared by every view. Its place is a share of a view's
// width, kept in the stage's --split; the views cut the picture as it was and draw the split's
// line there, so the cut and the line cannot part. The slider under the main view and a drag on
// a view's line both move it.

// Returns place(share), which moves the split to share (0 to 1) of a view's width.
export function watchSplit(slider, stage) {
    const show = () => stage.style.setProperty('--split', `${slider.value}%`);
    slider.addEventListener('input', show);
    show();
    return (share) => {
        slider.value = (Math.min(Math.max(share, 0), 1) * 100).toFixed(1);
        show();
    };
}

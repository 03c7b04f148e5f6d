// view.js: one view of the picture: its scale (fitted or a zoom step), the part of the picture it
// shows, and the before/after pair it draws.
//
// A view never holds the whole picture. It asks for the pixels it shows (grid()): at 1 screen
// pixel or more per picture pixel, the visible columns and rows themselves, stretched by the
// browser without smoothing; below that, one picture column and row per screen pixel, taken at its
// centre. What it last drew stays where it belongs while the view pans or zooms (place()), so a
// move answers at once and the newer pixels follow.
//
// Its element holds the result canvas, over it a layer with the picture as it was, cut away right
// of the split, and the split's line with its handle. The split is a share of the view's width,
// kept by the stage in --split, so the cut and the line are always in one place, whatever the
// zoom. Pointer: a drag pans, a click asks onClick, a drag on the split's line moves the split;
// wheel: pans, with Ctrl zooms; keys: arrows pan, + and - zoom, 0 fits, 1 is 100 %.

const zoomSteps = [1 / 64, 1 / 32, 1 / 16, 1 / 8, 1 / 4, 1 / 2, 1, 2, 4, 8, 16, 32];
const dragStart = 4;  // CSS pixels a pointer moves before a press is a drag, not a click

export function zoomText(scale) {
    const percent = scale * 100;
    return `${percent >= 10 ? Math.round(percent) : percent.toFixed(1)} %`;
}

export class View {
    // element: the view's element, inside a box whose width it may take. options: fixedScale (a
    // view that always shows that scale), startAtRight (a new picture is shown from its right
    // edge, not its left), maxHeight() in CSS pixels, onChange() after every
    // change of what it shows, onClick(x, y) with the picture point clicked, onSplit(share).
    constructor(element, options) {
        this.element = element;
        this.options = options;
        this.after = element.querySelector('canvas.after');
        this.before = element.querySelector('canvas.before');
        this.picture = null;
        this.scale = 1;
        this.fitted = true;
        this.left = 0;
        this.top = 0;
        this.width = 0;  // the view's size in CSS pixels
        this.height = 0;
        this.drawn = null;  // the picture rectangle the canvases hold
        this.watchPointer();
        this.watchWheel();
        this.watchKeys();
    }

    setPicture(width, height) {
        this.picture = {width, height};
        this.fitted = true;
        // layout() brings a view that starts at the right back to the picture's right edge.
        this.left = this.options.startAtRight ? width : 0;
        this.top = 0;
        this.clear();
        this.layout();
    }

    clear() {
        this.drawn = null;
        for (const canvas of [this.after, this.before]) {
            canvas.width = 1;
            canvas.height = 1;
            canvas.style.visibility = 'hidden';
        }
    }

    forget() {
        this.picture = null;
        this.clear();
        this.element.style.width = '';
        this.element.style.height = '';
    }

    // The width the view may take: its box's, less its own border.
    space() {
        return this.element.parentElement.clientWidth -
            (this.element.offsetWidth - this.element.clientWidth);
    }

    // The scale at which the whole picture fits the space, never above 100 %.
    fitScale() {
        const box = this.space();
        const {width, height} = this.picture;
        return Math.min(1, box / width, this.options.maxHeight() / height);
    }

    // Sizes the view for its box and scale; keeps the picture covering the whole view.
    layout() {
        if (!this.picture) return;
        const {width, height} = this.picture;
        const fit = this.fitScale();
        if (this.options.fixedScale)
            this.scale = this.options.fixedScale;
        else if (this.fitted || this.scale < fit)
            this.scale = fit;
        this.fitted = !this.options.fixedScale && this.scale <= fit;
        const box = this.space();
        this.width = Math.max(1, Math.floor(Math.min(box, width * this.scale)));
        this.height =
            Math.max(1, Math.floor(Math.min(this.options.maxHeight(), height * this.scale)));
        this.element.style.width = `${this.width}px`;
        this.element.style.height = `${this.height}px`;
        this.left = Math.min(Math.max(this.left, 0), Math.max(0, width - this.width / this.scale));
        this.top = Math.min(Math.max(this.top, 0), Math.max(0, height - this.height / this.scale));
        // A touch on a view that cannot pan scrolls the page; one that can pans the picture.
        this.element.classList.toggle('pannable', this.canPan());
        this.place();
    }

    canPan() {
        const {width, height} = this.picture;
        return width * this.scale > this.width + 0.5 || height * this.scale > this.height + 0.5;
    }

    // The picture's columns and rows this view shows, and the rectangle of the picture they cover.
    grid() {
        const ratio = window.devicePixelRatio || 1;
        const pixels = this.scale * ratio;  // device pixels per picture pixel
        const along = (start, extent, size) => {
            if (pixels >= 1) {
                const first = Math.floor(start);
                const end = Math.min(size, Math.ceil(start + extent / this.scale));
                return {
                    list: Int32Array.from({length: end - first}, (_, i) => first + i),
                    from: first,
                    span: end - first,
                };
            }
            const count = Math.max(1, Math.round(extent * ratio));
            return {
                list: Int32Array.from(
                    {length: count},
                    (_, i) => Math.min(size - 1, Math.floor(start + (i + 0.5) / pixels))),
                from: start,
                span: count / pixels,
            };
        };
        const cols = along(this.left, this.width, this.picture.width);
        const rows = along(this.top, this.height, this.picture.height);
        return {
            cols: cols.list,
            rows: rows.list,
            rect: {x: cols.from, y: rows.from, width: cols.span, height: rows.span},
        };
    }

    // Draws what the worker made of grid(): before and after, RGBA, cols.length pixels a row.
    draw(grid, before, after) {
        const width = grid.cols.length;
        const height = grid.rows.length;
        for (const [canvas, pixels] of [[this.before, before], [this.after, after]]) {
            if (canvas.width !== width || canvas.height !== height) {
                canvas.width = width;
                canvas.height = height;
            }
            canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
            canvas.style.visibility = 'visible';
        }
        this.drawn = {...grid.rect, stretched: this.scale * (window.devicePixelRatio || 1) >= 1};
        this.after.dataset.firstColumn = String(grid.cols[0]);
        this.after.dataset.firstRow = String(grid.rows[0]);
        this.after.dataset.scale = String(this.scale);
        this.place();
    }

    // Puts the drawn canvases where their rectangle of the picture is in the view now.
    place() {
        if (!this.drawn) return;
        const {x, y, width, height, stretched} = this.drawn;
        for (const canvas of [this.before, this.after]) {
            canvas.style.width = `${width * this.scale}px`;
            canvas.style.height = `${height * this.scale}px`;
            canvas.style.transform =
                `translate(${(x - this.left) * this.scale}px, ${(y - this.top) * this.scale}px)`;
            canvas.classList.toggle('stretched', stretched);
        }
    }

    changed() {
        this.layout();
        this.options.onChange();
    }

    // Moves the view by dx, dy CSS pixels; true when it moved.
    panBy(dx, dy) {
        const left = this.left;
        const top = this.top;
        this.left += dx / this.scale;
        this.top += dy / this.scale;
        this.layout();
        if (left === this.left && top === this.top) return false;
        this.options.onChange();
        return true;
    }

    // Zooms to scale keeping the picture point under the view point (x, y) where it is; the
    // view's centre by default.
    zoomTo(scale, x = this.width / 2, y = this.height / 2) {
        if (!this.picture || this.options.fixedScale) return;
        const pointX = this.left + x / this.scale;
        const pointY = this.top + y / this.scale;
        this.scale = scale;
        this.fitted = false;
        this.left = pointX - x / scale;
        this.top = pointY - y / scale;
        this.changed();
    }

    fit() {
        if (!this.picture) return;
        this.fitted = true;
        this.changed();
    }

    // The next zoom step in (direction 1) or out (-1); out stops at the fitted view.
    step(direction, x, y) {
        if (!this.picture) return;
        const fit = this.fitScale();
        if (direction > 0) {
            const next = zoomSteps.find((scale) => scale > this.scale * 1.0001);
            if (next) this.zoomTo(next, x, y);
        } else {
            const next = zoomSteps.findLast((scale) => scale < this.scale / 1.0001);
            if (next === undefined || next <= fit)
                this.fit();
            else
                this.zoomTo(next, x, y);
        }
    }

    // The view point of a pointer or wheel event.
    pointAt(event) {
        const box = this.element.getBoundingClientRect();
        return {x: event.clientX - box.left, y: event.clientY - box.top};
    }

    watchPointer() {
        const line = this.element.querySelector('.split-line');
        let press = null;
        this.element.addEventListener('pointerdown', (event) => {
            if (!this.picture || event.button !== 0) return;
            const onLine = line.contains(event.target);
            press = {
                id: event.pointerId,
                x: event.clientX,
                y: event.clientY,
                split: onLine,
                moved: false,
            };
            this.element.setPointerCapture(event.pointerId);
            if (onLine) event.preventDefault();
        });
        this.element.addEventListener('pointermove', (event) => {
            if (!press || press.id !== event.pointerId) return;
            if (press.split) {
                const box = this.element.getBoundingClientRect();
                this.options.onSplit((event.clientX - box.left) / box.width);
                return;
            }
            const dx = event.clientX - press.x;
            const dy = event.clientY - press.y;
            if (!press.moved && Math.hypot(dx, dy) < dragStart) return;
            press.moved = true;
            this.element.classList.add('panning');
            this.panBy(-dx, -dy);
            press.x = event.clientX;
            press.y = event.clientY;
        });
        const release = (event, click) => {
            if (!press || press.id !== event.pointerId) return;
            const wasClick = click && !press.moved && !press.split;
            press = null;
            this.element.classList.remove('panning');
            if (wasClick && this.options.onClick) {
                const {x, y} = this.pointAt(event);
                this.options.onClick(x, y);
            }
        };
        this.element.addEventListener('pointerup', (event) => release(event, true));
        this.element.addEventListener('pointercancel', (event) => release(event, false));
    }

    watchWheel() {
        this.element.addEventListener('wheel', (event) => {
            if (!this.picture) return;
            if (event.ctrlKey && !this.options.fixedScale) {
                event.preventDefault();
                const {x, y} = this.pointAt(event);
                this.step(event.deltaY < 0 ? 1 : -1, x, y);
                return;
            }
            const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? this.height : 1;
            const dx = (event.shiftKey && !event.deltaX ? event.deltaY : event.deltaX) * unit;
            const dy = (event.shiftKey && !event.deltaX ? 0 : event.deltaY) * unit;
            // At an edge the wheel scrolls the page, as it does over any other element.
            if (this.panBy(dx, dy)) event.preventDefault();
        }, {passive: false});
    }

    watchKeys() {
        this.element.addEventListener('keydown', (event) => {
            if (!this.picture || event.ctrlKey || event.altKey || event.metaKey) return;
            const along = (event.shiftKey ? 0.5 : 0.125);
            const moves = {
                ArrowLeft: [-along * this.width, 0],
                ArrowRight: [along * this.width, 0],
                ArrowUp: [0, -along * this.height],
                ArrowDown: [0, along * this.height],
            };
            if (moves[event.key]) {
                // At an edge the key scrolls the page, as it would anywhere else.
                if (!this.panBy(...moves[event.key])) return;
            } else if (this.options.fixedScale) {
                return;
            } else if (event.key === '+' || event.key === '=') {
                this.step(1);
            } else if (event.key === '-') {
                this.step(-1);
            } else if (event.key === '0') {
                this.fit();
            } else if (event.key === '1') {
                this.zoomTo(1);
            } else {
                return;
            }
            event.preventDefault();
        });
    }
}

// main.js: the page. A picture goes in, the module's result comes out and follows the controls.
//
// The result canvas's data-state (and the stage's, for the page's looks) says what the page
// shows: "empty" (no picture yet), "working" (a picture, a setting or the view has changed and
// its result is not drawn yet), "ready" (the result of the picture, the settings and the view the
// page shows) or "error" (no result: the status line says why). It turns "working" in the same
// event that changes the picture, a control or the view, so a reader that sees "ready"
// afterwards sees the new result. Every drawn result also raises a "button-frame" event on the
// document, with the record of settings it was made with, which the tests and the benchmark
// watch.
import {watchSplit} from './compare.js';
import {readSettings, restoreSettings, settingNames, watchSettings} from './controls.js';
import {createDownload, createFormatChoice} from './download.js';
import {compileModule, createFilter} from './filter_client.js';
import {pixelLimit, resultName, shortOfMemory, tooLarge} from './picture.js';
import {View, zoomText} from './view.js';

const result = document.getElementById('result');
const stage = document.getElementById('stage');
const status = document.getElementById('status');
const input = document.getElementById('picture');
const cornerBox = document.getElementById('corner-box');
const splitRow = document.getElementById('split-row');

let filter = null;
let shown = null;  // the picture being shown: {name, width, height, generation}
let opening = 0;   // counts pictures asked for, so that a slow decode cannot replace a newer one
let asked = 0;     // counts render requests; the newest is the one "ready" waits for

// The same text again is left alone, so that the status line, a live region, is not read out
// again after every result of a drag.
function say(text) {
    if (status.textContent !== text) status.textContent = text;
}

function setState(state) {
    result.dataset.state = state;
    stage.dataset.state = state;
    if (state !== 'ready') download.withdraw();
}

function fail(message) {
    setState('error');
    say(message);
}

// The download is the host's file: made in the worker by the host's own code from the picture's
// file, in the chosen format. A note of the host's (an alpha channel the format leaves out) is
// shown once the file is there.
const download = createDownload(document.getElementById('download'), async () => {
    const record = settingNames.map((name) => readSettings()[name]);
    const options = formats.options();
    const answer =
        await filter.apply(record, resultName(shown.name, options.extension), options.quality);
    if (!answer.done) throw new Error(answer.message);
    if (answer.message) say(answer.message);
    return new Blob([answer.bytes], {type: options.type});
}, (message) => say(`No download: ${message}`));

const formats = createFormatChoice(
    {
        select: document.getElementById('format'),
        quality: document.getElementById('quality'),
        qualityShown: document.querySelector('output[for="quality"]'),
        lossless: document.getElementById('lossless'),
        qualityRows: document.querySelectorAll('.quality-row'),
        losslessRows: document.querySelectorAll('.lossless-row'),
        link: document.getElementById('download'),
    },
    () => {
        // A file made for the former choice is not the one the link offers now.
        if (shown && result.dataset.state === 'ready') download.offer(downloadName());
    });

function downloadName() { return resultName(shown.name, formats.options().extension); }

function memoryMessage() { return shortOfMemory(shown.name, shown.width, shown.height); }

const mainView = new View(document.getElementById('view'), {
    maxHeight: () => Math.max(160, Math.round(window.innerHeight * 0.65)),
    onChange: viewChanged,
    // A click on the fitted view shows that place at 100 %; a click at 100 % or more fits again.
    onClick: (x, y) => {
        if (mainView.fitted && mainView.scale < 1)
            mainView.zoomTo(1, x, y);
        else
            mainView.fit();
    },
    onSplit: (share) => placeSplit(share),
});
// The top right corner: the bevel's top band and right edge both lie right of the split, in the
// result, where the top left corner would put its left edge under the picture as it was.
const cornerView = new View(document.getElementById('corner'), {
    fixedScale: 1,
    startAtRight: true,
    maxHeight: () => Math.min(240, Math.round(window.innerHeight * 0.65)),
    onChange: viewChanged,
    onSplit: (share) => placeSplit(share),
});
const placeSplit = watchSplit(document.getElementById('split'), stage);

// The views that are on screen.
function views() { return cornerBox.hidden ? [mainView] : [mainView, cornerView]; }

// Lays the views out for the picture and the page's size: the corner is shown while the whole
// picture is reduced to fit.
function layout() {
    if (!shown) return;
    // Whether the picture fits is judged with the corner hidden, so that the answer does not
    // depend on whether it was shown before (beside the main view it takes that view's space).
    cornerBox.hidden = true;
    if (mainView.fitScale() < 1) cornerBox.hidden = false;
    mainView.layout();
    if (!cornerBox.hidden) cornerView.layout();
    splitRow.style.width = `${mainView.width}px`;
    document.getElementById('zoom-shown').value =
        mainView.fitted ? `${zoomText(mainView.scale)} (fit)` : zoomText(mainView.scale);
}

function viewChanged() {
    layout();
    render();
}

function render() {
    if (!filter || !shown) return;
    setState('working');
    const settings = readSettings();
    const shownViews = views();
    filter.render({
        generation: shown.generation,
        asked: ++asked,
        record: settingNames.map((name) => settings[name]),
        shownViews,
        views: shownViews.map((view) => view.grid()),
    });
}

function rendered(request, done, frames) {
    if (!shown || request.generation !== shown.generation) return;
    if (done !== 1) {
        fail(memoryMessage());
        return;
    }
    request.shownViews.forEach((view, i) => {
        view.draw(request.views[i], frames[i].before, frames[i].after);
    });
    result.dataset.frames = String(Number(result.dataset.frames || 0) + 1);
    document.dispatchEvent(new CustomEvent('button-frame', {detail: {record: request.record}}));
    if (request.asked === asked) {
        setState('ready');
        download.offer(downloadName());
        say(`${shown.name}, ${shown.width} × ${shown.height}` +
            (shown.notes ? ` (${shown.notes.replaceAll('\n', '; ')})` : ''));
    }
}

// Shows nothing and says why: a refused picture leaves no picture and no name behind.
function refuse(message) {
    shown = null;
    for (const view of [mainView, cornerView])
        view.forget();
    cornerBox.hidden = true;
    input.value = '';
    fail(message);
}

async function openPicture(blob, name) {
    const generation = ++opening;
    setState('working');
    say(`Opening ${name}…`);
    await started;
    if (!filter || generation !== opening) return;
    // The host's readers decode it in the worker; what they refuse is said in their words.
    const opened = await filter.open(blob, name, pixelLimit);
    if (generation !== opening) return;
    if (opened.type !== 'opened') {
        if (opened.message === 'too large')
            refuse(tooLarge(name, opened.width, opened.height));
        else
            refuse(opened.message);
        return;
    }
    shown = {name, width: opened.width, height: opened.height, notes: opened.notes, generation};
    formats.setPicture(opened.format, opened.extension);
    for (const view of [mainView, cornerView])
        view.setPicture(opened.width, opened.height);
    layout();
    render();
}

function watchPictures() {
    input.addEventListener('change', () => {
        if (input.files.length > 0) openPicture(input.files[0], input.files[0].name);
    });
    // A picture dropped anywhere on the page.
    document.addEventListener('dragover', (event) => {
        event.preventDefault();
        document.body.classList.add('dropping');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        document.body.classList.remove('dropping');
        const file = event.dataTransfer.files[0];
        if (file) openPicture(file, file.name);
    });
}

function watchZoom() {
    const buttons = {
        'zoom-fit': () => mainView.fit(),
        'zoom-out': () => mainView.step(-1),
        'zoom-100': () => mainView.zoomTo(1),
        'zoom-in': () => mainView.step(1),
    };
    for (const [id, act] of Object.entries(buttons))
        document.getElementById(id).addEventListener('click', act);
    // The views follow the stage's width and the window's height; the stage's own height
    // follows the views, so only a change of those two is a new view.
    let size = '';
    const resized = () => {
        const now = `${stage.clientWidth} ${window.innerHeight}`;
        if (now === size) return;
        size = now;
        if (shown) viewChanged();
    };
    new ResizeObserver(resized).observe(stage);
    window.addEventListener('resize', resized);
}

let filterStarted;
const started = new Promise((resolve) => {
    filterStarted = resolve;
});

async function start() {
    restoreSettings();
    watchSettings(render);
    watchPictures();
    watchZoom();
    if ('serviceWorker' in navigator) {
        // Offline use is a bonus: a page served over plain http from another host has no service
        // worker and works online all the same.
        navigator.serviceWorker.register('sw.js').catch(() => {});
    }
    try {
        const wasm = await compileModule('button.wasm');
        filter = createFilter(wasm, {
            onStarted: (title, writers) => {
                document.getElementById('title').textContent = title;
                formats.setWriters(writers);
            },
            onRendered: rendered,
            onFailed: (message) => fail(`The filter stopped: ${message}`),
        });
    } catch (error) {
        fail(`The filter could not be loaded: ${error.message}`);
        return;
    } finally {
        filterStarted();
    }
    if (opening === 0) {
        // The shipped sample, until the user brings a picture.
        const response = await fetch('sample.png');
        if (response.ok && opening === 0) openPicture(await response.blob(), 'sample.png');
    }
}

start();

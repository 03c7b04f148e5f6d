// main.js: the page. A picture goes in, the module's result comes out and follows the controls.
//
// The result canvas's data-state says what it shows: "empty" (no picture yet), "working" (a
// picture or a setting has changed and its result is not drawn yet), "ready" (the result of the
// picture and the settings the page shows) or "failed". It turns "working" in the same event that
// changes the picture or a control, so a reader that sees "ready" afterwards sees the new result.
import {watchSplit} from './compare.js';
import {readSettings, restoreSettings, settingNames, watchSettings} from './controls.js';
import {createDownload} from './download.js';
import {compileModule, createFilter} from './filter_client.js';
import {decodePicture, resultName} from './picture.js';

const result = document.getElementById('result');
const before = document.getElementById('before');
const status = document.getElementById('status');
const download = createDownload(document.getElementById('download'), result);

let filter = null;
let shown = null;  // the picture being shown: {name, width, height, pixels}
let opening = 0;   // counts pictures asked for, so that a slow decode cannot replace a newer one

function say(text) { status.textContent = text; }

function setState(state) {
    result.dataset.state = state;
    if (state !== 'ready') download.withdraw();
}

function runFilter() {
    if (!filter || !shown) return;
    setState('working');
    const settings = readSettings();
    filter.run(settingNames.map((name) => settings[name]));
}

async function openPicture(blob, name) {
    const asked = ++opening;
    setState('working');
    say(`Opening ${name}…`);
    let picture;
    try {
        picture = await decodePicture(blob);
    } catch {
        if (asked === opening) {
            setState(shown ? 'ready' : 'empty');
            if (shown) download.offer(resultName(shown.name));
            say(`${name} is not a picture this browser can read.`);
        }
        return;
    }
    if (asked !== opening) return;
    const {width, height, pixels} = picture;
    for (const canvas of [before, result]) {
        canvas.width = width;
        canvas.height = height;
    }
    before.getContext('2d').putImageData(pixels, 0, 0);
    shown = {name, width, height, pixels: pixels.data};
    givePicture();
}

// Hands the shown picture to the filter and runs it; before the filter has started, start() does.
function givePicture() {
    if (!filter) return;
    const {width, height, pixels} = shown;
    filter.setPicture({width, height, pixels});
    runFilter();
}

function showResult(done, pixels) {
    if (done !== 1) {
        setState('failed');
        say(`${shown.name} is too large for the memory the filter can have here.`);
        return;
    }
    result.getContext('2d').putImageData(new ImageData(pixels, shown.width, shown.height), 0, 0);
    setState('ready');
    download.offer(resultName(shown.name));
    say(`${shown.name}, ${shown.width} × ${shown.height}`);
}

function watchPictures() {
    const input = document.getElementById('picture');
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

async function start() {
    restoreSettings();
    watchSettings(runFilter);
    watchSplit(document.getElementById('split'), document.getElementById('compare'));
    watchPictures();
    if ('serviceWorker' in navigator) {
        // Offline use is a bonus: a page served over plain http from another host has no service
        // worker and works online all the same.
        navigator.serviceWorker.register('sw.js').catch(() => {});
    }
    try {
        const wasm = await compileModule('button.wasm');
        filter = createFilter(wasm, {
            onStarted: (title) => {
                document.getElementById('title').textContent = title;
            },
            onResult: showResult,
            onFailed: (message) => {
                setState('failed');
                say(`The filter stopped: ${message}`);
            },
        });
    } catch (error) {
        setState('failed');
        say(`The filter could not be loaded: ${error.message}`);
        return;
    }
    if (shown) {
        givePicture();
    } else if (opening === 0) {
        // The shipped sample, until the user brings a picture.
        const response = await fetch('sample.png');
        if (response.ok && opening === 0) openPicture(await response.blob(), 'sample.png');
    }
}

start();

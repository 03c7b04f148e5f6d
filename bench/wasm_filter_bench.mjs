// wasm_filter_bench.mjs: FilterProc of the WebAssembly module (the page's button.js) under node.
//
// The host is the one the native benchmark uses, in JavaScript: an image of varied colours in
// memory, 3 bytes a pixel, and row functions that copy a whole row into the module's buffer and
// back out; there is no settings file, so the module's defaults apply. Each run is timed alone
// after one warm-up run; prints one line of JSON with the best and the median time in
// milliseconds.
//
// Usage: node bench/wasm_filter_bench.mjs BUTTON_JS [SIZE (4096)] [RUNS (10)]
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {resolve} from 'node:path';
import {performance} from 'node:perf_hooks';

const [scriptArgument, sizeText = '4096', runsText = '10'] = process.argv.slice(2);
if (!scriptArgument) {
    console.error('usage: node bench/wasm_filter_bench.mjs BUTTON_JS [SIZE] [RUNS]');
    process.exit(2);
}
const script = resolve(scriptArgument);
const size = Number(sizeText);
const runs = Number(runsText);

// The .wasm is handed over as bytes: node's fetch cannot read it by path.
const createButtonModule = createRequire(import.meta.url)(script);
const module = await createButtonModule({
    wasmBinary: readFileSync(script.replace(/\.js$/, '.wasm')),
});

const rowBytes = 3 * size;
const source = new Uint8Array(rowBytes * size);
let seed = 12345;
for (let i = 0; i < source.length; ++i) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    source[i] = seed >>> 24;
}
const result = new Uint8Array(source.length);

const getRow = module.addFunction((row, first, last, buffer) => {
    module.HEAPU8.set(source.subarray(row * rowBytes, (row + 1) * rowBytes), buffer);
    return 1;
}, 'iiiiii');
const putRow = module.addFunction((row, first, last, buffer) => {
    result.set(module.HEAPU8.subarray(buffer, buffer + rowBytes), row * rowBytes);
    return 1;
}, 'iiiiii');

// ImageSize, then the two cells holding the row functions, then the folder's text. The folder
// holds no settings file, so the module runs on its defaults.
const folder = '/settings/';
const block = module._malloc(16 + folder.length + 1);
module.HEAP32.set([size, size, putRow, getRow], block >> 2);
module.HEAPU8.set([...folder].map((c) => c.charCodeAt(0)).concat(0), block + 16);
module.FS.mkdir(folder);

function run() {
    const start = performance.now();
    const done = module._FilterProc(0, block, block + 8, block + 12, block + 16);
    const milliseconds = performance.now() - start;
    if (done !== 1) throw new Error(`FilterProc gave ${done}`);
    return milliseconds;
}

run();
const times = Array.from({length: runs}, run).sort((a, b) => a - b);
console.log(JSON.stringify({size, runs, best_ms: times[0], median_ms: times[runs >> 1]}));

// filter_worker.js: runs the module's FilterProc over one picture, as a host does, off the page's
// thread.
//
// A classic worker, since button.js is a plain script. The worker hands the module the picture's
// size, two cells holding the addresses of its own row functions (given table slots with
// addFunction) and the settings folder, whose tavrel.dat it writes before every run. The row
// functions copy between the picture's RGBA rows and the module's 3-byte row buffer; alpha does
// not pass through the module and is copied from the picture into the result.
//
// Messages are handled one at a time, in order:
//   in  {type: 'start', wasm}    the compiled module (or its bytes), first of all
//       {type: 'picture', width, height, pixels}    RGBA rows, 4 bytes a pixel
//       {type: 'run', id, record}    the four settings in the record's order
//   out {type: 'started', title}    the module's own title, from its string table
//       {type: 'result', id, done, pixels}    done is FilterProc's result, pixels the RGBA rows
//       {type: 'failed', message}    the module could not start or stopped on an error
'use strict';

importScripts('button.js');

const folder = '/settings/';
let module = null;
let block = 0;  // ImageSize (8 bytes), the put and get cells (4 bytes each), then the folder
let picture = null;
let output = null;

function startModule(wasm) {
    return createButtonModule({
               // Instantiated from what the page compiled once, so a new worker starts at once.
               instantiateWasm(imports, receive) {
                   WebAssembly.instantiate(wasm, imports).then((made) => {
                       if (made instanceof WebAssembly.Instance)
                           receive(made);
                       else
                           receive(made.instance, made.module);
                   });
                   return {};
               },
           })
        .then((instance) => {
            module = instance;
            const getRow = module.addFunction(getRowFunction, 'iiiiii');
            const putRow = module.addFunction(putRowFunction, 'iiiiii');
            block = module._malloc(16 + folder.length + 1);
            module.HEAP32[(block >> 2) + 2] = putRow;
            module.HEAP32[(block >> 2) + 3] = getRow;
            module.HEAPU8.set(new TextEncoder().encode(folder + '\0'), block + 16);
            module.FS.mkdir(folder);
            const title = module._malloc(256);
            const numbers = module._malloc(8);
            module._FilterGetTitle(0, title, numbers, numbers + 4);
            const text = new TextDecoder().decode(module.HEAPU8.subarray(title, title + 256));
            postMessage({type: 'started', title: text.slice(0, text.indexOf('\0'))});
        });
}

// Copies pixels first..last of a picture row into the module's buffer, 3 bytes a pixel.
function getRowFunction(row, first, last, buffer) {
    const heap = module.HEAPU8;
    const source = picture.pixels;
    let from = 4 * (row * picture.width + first);
    let to = buffer;
    for (let x = first; x <= last; ++x, from += 4, to += 3) {
        heap[to] = source[from];
        heap[to + 1] = source[from + 1];
        heap[to + 2] = source[from + 2];
    }
    return 1;
}

// Takes a processed row back into the result, with the picture's own alpha.
function putRowFunction(row, first, last, buffer) {
    const heap = module.HEAPU8;
    const source = picture.pixels;
    let at = 4 * (row * picture.width + first);
    let from = buffer;
    for (let x = first; x <= last; ++x, at += 4, from += 3) {
        output[at] = heap[from];
        output[at + 1] = heap[from + 1];
        output[at + 2] = heap[from + 2];
        output[at + 3] = source[at + 3];
    }
    return 1;
}

// The settings file: the record's four values as 32-bit signed little-endian integers, no header.
function writeSettings(record) {
    const bytes = new DataView(new ArrayBuffer(16));
    record.forEach((value, i) => bytes.setInt32(4 * i, value, true));
    module.FS.writeFile(folder + 'tavrel.dat', new Uint8Array(bytes.buffer));
}

function run(id, record) {
    writeSettings(record);
    module.HEAP32[block >> 2] = picture.width;
    module.HEAP32[(block >> 2) + 1] = picture.height;
    output = new Uint8ClampedArray(picture.pixels.length);
    const done = module._FilterProc(0, block, block + 8, block + 12, block + 16);
    postMessage({type: 'result', id, done, pixels: output}, [output.buffer]);
    output = null;
}

function handle(message) {
    switch (message.type) {
        case 'start':
            return startModule(message.wasm);
        case 'picture':
            picture = message;
            return undefined;
        case 'run':
            return run(message.id, message.record);
        default:
            throw new Error(`unknown message ${message.type}`);
    }
}

let queue = Promise.resolve();
onmessage = (event) => {
    queue = queue.then(() => handle(event.data)).catch((error) => {
        postMessage({type: 'failed', message: String(error?.message ?? error)});
    });
};

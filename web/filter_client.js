// filter_client.js: the page's side of the filter worker.
//
// One worker for the page's life. FilterProc cannot be stopped from inside (without shared memory
// the worker sees no message until the call returns), so renders are never queued behind one
// another: while one is under way the newest request waits in its place, replacing any older one
// that waited, and goes as soon as the worker answers. A drag thus gets a result after every run,
// each of the newest settings at the time it started, and the last result is of the last setting.

// The module compiled once, and its bytes, for a browser that cannot hand a compiled module to a
// worker. Compiled from bytes, not streamed, so that a server which does not label .wasm files as
// application/wasm will do.
export async function compileModule(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    const bytes = await response.arrayBuffer();
    return {compiled: await WebAssembly.compile(bytes), bytes};
}

// wasm: what compileModule gives. handlers: onStarted(title, writers) with the formats the host
// writes ([{name, quality, lossless, type, extensions}]: pictures/output_format.h's WriterList), onRendered(request, done, views)
// for every render that ran, onFailed(message).
export function createFilter(wasm, handlers) {
    const worker = new Worker('filter_worker.js');
    const answers = new Map();  // id -> {request, resolve} of what the worker has been asked
    let lastId = 0;
    let rendering = false;
    let waiting = null;  // the newest render request, while another runs

    function ask(message, request) {
        const id = ++lastId;
        return new Promise((resolve) => {
            answers.set(id, {request, resolve});
            worker.postMessage({...message, id});
        });
    }

    function sendRender(request) {
        rendering = true;
        const views = request.views.map(({cols, rows}) => ({cols, rows}));
        ask({type: 'render', record: request.record, views}, request).then((answer) => {
            rendering = false;
            const next = waiting;
            waiting = null;
            // Drawn even when a newer request waits: it is the intermediate result of a drag.
            handlers.onRendered(request, answer.done, answer.views, next !== null);
            if (next) sendRender(next);
        });
    }

    worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'started') {
            handlers.onStarted(message.title, message.writers);
        } else if (message.type === 'failed') {
            handlers.onFailed(message.message);
        } else {
            const answer = answers.get(message.id);
            answers.delete(message.id);
            answer?.resolve(message);
        }
    };
    worker.onerror = (event) => {
        event.preventDefault();
        handlers.onFailed(event.message || 'the filter stopped');
    };
    try {
        worker.postMessage({type: 'start', wasm: wasm.compiled});
    } catch {
        worker.postMessage({type: 'start', wasm: wasm.bytes});
    }

    return {
        // Decodes blob, the file name, in the worker; resolves to {type: 'opened', width, height,
        // format, extension, notes} or {type: 'refused', message, width?, height?}. Renders
        // asked for before it are dropped.
        open(blob, name, limit) {
            waiting = null;
            return ask({type: 'open', blob, name, limit});
        },
        // request: {record, views: [{cols, rows}], ...}, kept as it is for onRendered.
        render(request) {
            if (rendering)
                waiting = request;
            else
                sendRender(request);
        },
        // The host's file of the whole result with record, written as output (its extension
        // names the format) at quality: resolves to {done, bytes?, message}.
        apply(record, output, quality) { return ask({type: 'apply', record, output, quality}); },
    };
}

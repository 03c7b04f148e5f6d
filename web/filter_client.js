// filter_client.js: the page's side of the filter worker: which picture it holds, which run is
// the newest, and when a worker must be replaced.
//
// One run at a time. A run asked for while another is under way makes that one stale: FilterProc
// cannot be stopped from inside (without shared memory the worker sees no message until the call
// returns), so the stale run's worker is ended and a fresh one, given the compiled module and the
// picture again, takes the new run. Only the newest run's result is reported.

// The module compiled once, for every worker to instantiate, and its bytes, for a browser that
// cannot hand a compiled module to a worker. Compiled from bytes, not streamed, so that a server
// which does not label .wasm files as application/wasm will do.
export async function compileModule(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    const bytes = await response.arrayBuffer();
    return {compiled: await WebAssembly.compile(bytes), bytes};
}

// wasm: what compileModule gives. handlers: onStarted(title), onResult(done, pixels) for the
// newest run, onFailed(message).
export function createFilter(wasm, handlers) {
    const filter = {worker: null, picture: null, newest: 0, running: false};

    function startWorker() {
        const worker = new Worker('filter_worker.js');
        worker.onmessage = (event) => receive(worker, event.data);
        worker.onerror = (event) => {
            event.preventDefault();
            if (worker === filter.worker) handlers.onFailed(event.message || 'the filter stopped');
        };
        try {
            worker.postMessage({type: 'start', wasm: wasm.compiled});
        } catch {
            worker.postMessage({type: 'start', wasm: wasm.bytes});
        }
        if (filter.picture) worker.postMessage({type: 'picture', ...filter.picture});
        filter.worker = worker;
        filter.running = false;
    }

    function receive(worker, message) {
        if (worker !== filter.worker) return;
        if (message.type === 'started') {
            handlers.onStarted(message.title);
        } else if (message.type === 'result') {
            filter.running = false;
            if (message.id === filter.newest) handlers.onResult(message.done, message.pixels);
        } else if (message.type === 'failed') {
            filter.running = false;
            handlers.onFailed(message.message);
        }
    }

    // A worker that is free for a new message: the current one, or a fresh one in place of a busy
    // one.
    function freeWorker() {
        if (filter.running) filter.worker.terminate();
        if (filter.running || !filter.worker) startWorker();
        return filter.worker;
    }

    startWorker();
    return {
        // picture: {width, height, pixels: Uint8ClampedArray of RGBA rows}; kept for new workers.
        setPicture(picture) {
            filter.picture = picture;
            freeWorker().postMessage({type: 'picture', ...picture});
        },
        // Runs the filter with record, the four settings in the record's order.
        run(record) {
            filter.newest += 1;
            freeWorker().postMessage({type: 'run', id: filter.newest, record});
            filter.running = true;
        },
    };
}

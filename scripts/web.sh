#!/usr/bin/env bash
# Builds the page into build-web/site/: the module built to WebAssembly with Emscripten, the
# page's files from web/ and the sample picture. With --serve it then serves that folder on
# 127.0.0.1 with a plain static file server, on port PORT (default 8765; 0 takes a free one), and
# prints the address on its first line; it serves until stopped.
# Usage: scripts/web.sh [--serve]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case ${1:-} in
    "" | --serve) ;;
    *)
        echo "usage: scripts/web.sh [--serve]" >&2
        exit 2
        ;;
esac

scripts/setup.sh web
# Emscripten's JavaScript tools need Debian's node modules, which a node not from Debian does not
# look for by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
build=build-web
log=$build.build.log
mkdir -p "$build"
# A folder ./test.sh configured keeps its own options.
if [ ! -f "$build/build.ninja" ]; then
    toolchain=$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake
    if ! cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1; then
        cat "$log" >&2
        echo "web: configuring $build failed" >&2
        exit 1
    fi
fi
if ! cmake --build "$build" -j "$(nproc)" --target button_wasm >"$log" 2>&1; then
    cat "$log" >&2
    echo "web: building $build failed" >&2
    exit 1
fi
if [ "${1:-}" != --serve ]; then
    echo "web: the page is in $build/site/"
    exit 0
fi

# Python's own static server: no special headers, as any plain server would serve the page.
exec python3 - "$build/site" "${PORT:-8765}" <<'PY'
import functools
import http.server
import sys

handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), handler)
print("http://127.0.0.1:%d/" % server.server_address[1], flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY

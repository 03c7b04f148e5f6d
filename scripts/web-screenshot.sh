#!/usr/bin/env bash
# Takes the README's picture of the page: builds and serves it (scripts/web.sh --serve, on a free
# port), opens it in headless Chromium through playwright-core, sets width 20, tone 80 and blur 4
# on the sample and saves the page to docs/web-page.png (or the file given).
# Usage: scripts/web-screenshot.sh [OUT.png]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/web-page.png}")
"$root/scripts/setup.sh" test

work=$(mktemp -d)
PORT=0 "$root/scripts/web.sh" --serve >"$work/address" 2>"$work/server.log" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 600); do
    [ -s "$work/address" ] && break
    kill -0 $server 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
    sleep 0.1
done
address=$(head -n 1 "$work/address")

# playwright-core is where scripts/setup.sh installs it.
modules=${XDG_CACHE_HOME:-$HOME/.cache}/button/node/node_modules
NODE_PATH=$modules node - "$address" "$out" "$(command -v chromium)" <<'JS'
const { chromium } = require('playwright-core');
const [address, out, executablePath] = process.argv.slice(2);
(async () => {
    const browser = await chromium.launch({
        executablePath,
        args: ['--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const page = await browser.newPage({ viewport: { width: 1040, height: 540 } });
    await page.goto(address);
    await page.waitForSelector('#result[data-state="ready"]');
    for (const [name, value] of [['width', 20], ['tone', 80], ['blur', 4]]) {
        await page.fill(`#${name}`, String(value));
    }
    await page.waitForSelector('#result[data-state="ready"]');
    await page.evaluate(() => document.activeElement.blur());
    await page.screenshot({ path: out });
    await browser.close();
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
JS
echo "web-screenshot: saved $out"

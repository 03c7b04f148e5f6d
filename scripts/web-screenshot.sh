#!/usr/bin/env bash
# Takes the README's picture of the page: builds and serves it (scripts/web.sh --serve, on a free
# port), opens it in headless Chromium through playwright-core, opens a 6000 x 4000 picture of a
# landscape drawn by ImageMagick, as a camera photo is sized, with the module's default settings,
# and saves the page as it first shows it (the whole picture fitted and its corner at 100 %) to
# docs/web-page.png (or the file given).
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
# A graded sky, a hill, flat ground and a wall, with a rougher patch of sky.
convert -size 6000x4000 gradient:'#5d86c8'-'#c8d8f0' -fill '#d8c8a0' \
    -draw 'rectangle 0,2700 5999,3999' -fill '#405830' -draw 'ellipse 3000,2700 1800,700 180,360' \
    -fill '#f0f0e8' -draw 'rectangle 600,1500 1400,2700' \
    \( -size 1200x900 xc:gray +noise Random -resize 2400x1800 \) -geometry +3300+300 -composite \
    -quality 90 "$work/landscape.jpg"

# playwright-core is where scripts/setup.sh installs it.
modules=${XDG_CACHE_HOME:-$HOME/.cache}/button/node/node_modules
NODE_PATH=$modules node - "$address" "$out" "$(command -v chromium)" "$work/landscape.jpg" <<'JS'
const { chromium } = require('playwright-core');
const [address, out, executablePath, picture] = process.argv.slice(2);
(async () => {
    const browser = await chromium.launch({
        executablePath,
        args: ['--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const page = await browser.newPage({ viewport: { width: 1200, height: 720 } });
    page.setDefaultTimeout(120000);
    await page.goto(address);
    await page.waitForSelector('#result[data-state="ready"]');
    await page.setInputFiles('#picture', picture);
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

// web_page_bench.mjs: the page in headless Chromium on a 24-megapixel picture (6000 x 4000): how
// long a control's change takes to show, and how a drag goes.
//
// Serves the built page with `scripts/web.sh --serve`, opens a generated PNG (gradients and
// noise) through the file input and then, inside the page, as a user's input would:
//   change: sets the tone slider to a new value and fires its input event, RUNS times; the time
//           runs to the first animation frame after the result of that value is drawn; with the
//           module's defaults, and again with the heaviest settings (frame 100, blur 10);
//   drag:   moves the width slider one step every 16 ms (60 steps a second) for 40 steps; counts
//           the results drawn while it moves, the longest gap between the page's animation
//           frames meanwhile (what the page's own work holds up), and the time from the last step
//           to its result.
// Prints one line of JSON. Usage: node bench/web_page_bench.mjs [RUNS (10)]
// CHROMIUM names the browser; by default `chromium` on the path.
import {execFileSync, spawn} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {homedir, tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {createInterface} from 'node:readline';
import {fileURLToPath} from 'node:url';

import {encodeRgbPng} from '../tests/web/png_files.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const runs = Number(process.argv[2] || 10);
const nodeFolder = join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'button/node');
const {chromium} = createRequire(join(nodeFolder, 'package.json'))('playwright-core');

function makePhoto(width, height) {
    const rgb = new Uint8Array(3 * width * height);
    let seed = 99;
    for (let y = 0, at = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x, at += 3) {
            seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
            const noise = (seed >>> 28) - 8;
            rgb[at] = ((x * 200) / width + noise + 20) | 0;
            rgb[at + 1] = ((y * 200) / height + noise + 20) | 0;
            rgb[at + 2] = (((x + y) * 100) / (width + height) + noise + 80) | 0;
        }
    }
    return rgb;
}

const work = mkdtempSync(join(tmpdir(), 'button-page-bench-'));
const picture = join(work, 'photo.png');
writeFileSync(picture, encodeRgbPng(6000, 4000, makePhoto(6000, 4000)));

const server = spawn(join(root, 'scripts/web.sh'), ['--serve'], {
    env: {...process.env, PORT: '0'},
    stdio: ['ignore', 'pipe', 'ignore'],
});
let browser = null;
try {
    const address =
        await new Promise((found) => createInterface({input: server.stdout}).once('line', found));
    browser = await chromium.launch({
        executablePath: process.env.CHROMIUM ||
            execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim(),
        args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'],
    });
    const page = await browser.newPage({viewport: {width: 1280, height: 800}});
    page.setDefaultTimeout(120000);
    await page.goto(address);
    await page.waitForSelector('#result[data-state="ready"]');
    await page.setInputFiles('#picture', picture);
    await page.waitForSelector('#result[data-state="ready"]');

    const timeChanges = () => page.evaluate(async (count) => {
        const tone = document.getElementById('tone');
        const times = [];
        for (let i = 0; i < count; ++i) {
            const value = 30 + (i % 2) * 40 + i;
            times.push(await new Promise((done) => {
                const start = performance.now();
                document.addEventListener('button-frame', function drawn(event) {
                    if (event.detail.record[2] !== value) return;
                    document.removeEventListener('button-frame', drawn);
                    requestAnimationFrame(() => done(performance.now() - start));
                });
                tone.value = String(value);
                tone.dispatchEvent(new Event('input'));
            }));
        }
        return times.sort((a, b) => a - b);
    }, runs);
    const change = await timeChanges();

    const drag = await page.evaluate(
        () => new Promise((done) => {
            const width = document.getElementById('width');
            const steps = 40;
            const frames = [];
            const gaps = [];
            let lastFrame = performance.now();
            let dragging = true;
            const tick = (now) => {
                gaps.push(now - lastFrame);
                lastFrame = now;
                if (dragging) requestAnimationFrame(tick);
            };
            requestAnimationFrame(tick);
            let lastStep = 0;
            document.addEventListener('button-frame', (event) => {
                frames.push({at: performance.now(), width: event.detail.record[0]});
                if (step > steps && event.detail.record[0] === Number(width.value)) {
                    dragging = false;
                    const during = frames.filter((frame) => frame.at <= lastStep);
                    done({
                        steps,
                        results_while_dragging: during.length,
                        results_per_second: (1000 * during.length) / (lastStep - started),
                        longest_frame_gap_ms: Math.max(...gaps),
                        last_step_to_result_ms: frames.at(-1).at - lastStep,
                    });
                }
            });
            let step = 1;
            const started = performance.now();
            const move = () => {
                width.value = String(step + 1);
                width.dispatchEvent(new Event('input'));
                lastStep = performance.now();
                step += 1;
                if (step <= steps) setTimeout(move, 16);
            };
            move();
        }));
    // The heaviest settings the controls allow: the widest frame and the most smoothing passes.
    for (const [name, value] of [['width', 100], ['height', 100], ['blur', 10]])
        await page.fill(`#${name}`, String(value));
    await page.waitForSelector('#result[data-state="ready"]');
    const heaviest = await timeChanges();
    console.log(JSON.stringify({
        size: '6000x4000',
        runs,
        change_median_ms: change[change.length >> 1],
        change_max_ms: change.at(-1),
        heaviest_change_median_ms: heaviest[heaviest.length >> 1],
        ...drag,
    }));
} finally {
    await browser?.close();
    server.kill();
    rmSync(work, {recursive: true, force: true});
}

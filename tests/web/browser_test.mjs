// browser_test.mjs: the page in a real browser, held to the native host byte for byte.
//
// Serves the built page with `scripts/web.sh --serve` on 127.0.0.1 and drives the system's
// Chromium headless through playwright-core (installed by scripts/setup.sh test). Checks:
//   1. a picture of the test's own making, opened through the file input, reaches the filter as
//      the file holds it (the "before" canvas), and with the four controls set, the result canvas
//      holds exactly what `button-host apply` makes of the same file with the same settings;
//   2. "Download PNG" gives a PNG named after the picture, of the same pixels;
//   3. a reload, with the server stopped, keeps the settings and still filters (the page and the
//      module come from the service worker's copy): the sample it shows then is, again, what the
//      host makes of samples/sample.png with those settings.
// Usage: node tests/web/browser_test.mjs BUTTON_HOST   (the page is built by scripts/web.sh)
// CHROMIUM names the browser; by default `chromium` on the path.
import {execFileSync, spawn} from 'node:child_process';
import {accessSync, constants, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {homedir, tmpdir} from 'node:os';
import {delimiter, dirname, join, resolve} from 'node:path';
import {createInterface} from 'node:readline';
import {fileURLToPath} from 'node:url';

import {decodePng, encodeRgbPng} from './png_files.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const host = process.argv[2];
if (!host) {
    console.error('usage: node tests/web/browser_test.mjs BUTTON_HOST');
    process.exit(2);
}

// Where scripts/setup.sh installs the npm packages of tests/web/package-lock.json.
const nodeFolder = join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'button/node');
const {chromium} = createRequire(join(nodeFolder, 'package.json'))('playwright-core');

// None of them the default.
const settings = {
    width: 20,
    height: 7,
    tone: 80,
    blur: 3
};
const work = mkdtempSync(join(tmpdir(), 'button-browser-'));
const failures = [];

function check(fact, what) {
    if (!fact) failures.push(what);
    return fact;
}

// Varied colours in every channel, gradients and noise: 3 bytes a pixel. An odd width, so rows
// are not a multiple of 4 bytes.
function makePicture(width, height) {
    const rgb = new Uint8Array(3 * width * height);
    let seed = 7;
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
            rgb.set(
                [(x * 255) / (width - 1), (y * 255) / (height - 1), seed >>> 24],
                3 * (y * width + x));
        }
    }
    return rgb;
}

// The host's result for a picture file with the test's settings, as RGB bytes (a binary PPM).
function hostResult(picture) {
    const folder = join(work, 'settings');
    const flags = Object.entries(settings).flatMap(([name, value]) => [`--${name}`, `${value}`]);
    execFileSync(host, ['settings', '--settings', folder, ...flags], {stdio: 'ignore'});
    const out = join(work, 'expected.ppm');
    execFileSync(host, ['apply', picture, '-o', out, '--settings', folder, '--force', '-q']);
    const ppm = readFileSync(out);
    const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 32));
    return {width: +header[1], height: +header[2], rgb: ppm.subarray(header[0].length)};
}

// Where RGBA pixels first differ from the expected RGB and opaque alpha, or null.
function firstDifference(rgba, expected) {
    for (let i = 0; i < expected.width * expected.height; ++i) {
        const got = [...rgba.subarray(4 * i, 4 * i + 4)];
        const want = [...expected.rgb.subarray(3 * i, 3 * i + 3), 255];
        if (got.some((value, c) => value !== want[c])) {
            const x = i % expected.width;
            const y = Math.floor(i / expected.width);
            return `pixel (${x}, ${y}) is ${got} where ${want} was expected`;
        }
    }
    return null;
}

function sameSize(canvas, expected, name) {
    return check(
        canvas.width === expected.width && canvas.height === expected.height,
        `${name} is ${canvas.width} x ${canvas.height}, not ` +
            `${expected.width} x ${expected.height}`);
}

async function canvasPixels(page, id) {
    return page.evaluate((canvasId) => {
        const canvas = document.getElementById(canvasId);
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        return {width: canvas.width, height: canvas.height, rgba: Array.from(data)};
    }, id);
}

async function expectCanvas(page, id, expected, what) {
    const canvas = await canvasPixels(page, id);
    if (!sameSize(canvas, expected, what)) return;
    const difference = firstDifference(Uint8Array.from(canvas.rgba), expected);
    check(!difference, `${what}: ${difference}`);
}

// The server's address, once it listens, and stop(), which resolves once it has ended. What it
// prints on standard error (the build's failures, the requests) is shown only if it fails.
function startServer() {
    const server = spawn(join(root, 'scripts/web.sh'), ['--serve'], {
        env: {...process.env, PORT: '0'},
        stdio: ['ignore', 'pipe', 'pipe'],
    });
    let errors = '';
    server.stderr.on('data', (text) => {
        errors += text;
    });
    const ended = new Promise((done) => server.once('exit', done));
    const address = new Promise((found, failed) => {
        createInterface({input: server.stdout}).once('line', found);
        ended.then(
            (code) => failed(new Error(`scripts/web.sh --serve ended (${code}):\n${errors}`)));
    });
    const stop = () => {
        server.kill();
        return ended;
    };
    return {address, stop};
}

function findChromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const folder of (process.env.PATH || '').split(delimiter)) {
        try {
            accessSync(join(folder, 'chromium'), constants.X_OK);
            return join(folder, 'chromium');
        } catch {
            // not in this folder
        }
    }
    throw new Error('no chromium on the path (set CHROMIUM)');
}

async function main() {
    const size = {width: 173, height: 91};
    const picturePath = join(work, 'probe.png');
    const pictureRgb = makePicture(size.width, size.height);
    writeFileSync(picturePath, encodeRgbPng(size.width, size.height, pictureRgb));
    const expected = hostResult(picturePath);
    const expectedSample = hostResult(join(root, 'samples/sample.png'));

    const server = startServer();
    const browser = await chromium.launch({
        executablePath: findChromium(),
        args: [
            '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync'
        ],
    });
    try {
        const page = await browser.newPage();
        page.setDefaultTimeout(60000);
        page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
        await page.goto(await server.address);

        // 1. The picture through the file input, then the four controls.
        await page.setInputFiles('#picture', picturePath);
        for (const [name, value] of Object.entries(settings))
            await page.fill(`#${name}`, `${value}`);
        await page.waitForSelector('#result[data-state="ready"]');
        await expectCanvas(page, 'before', {...size, rgb: pictureRgb}, 'the picture as decoded');
        await expectCanvas(page, 'result', expected, 'the result canvas');

        // 2. The download.
        const [download] =
            await Promise.all([page.waitForEvent('download'), page.click('#download')]);
        check(
            download.suggestedFilename() === 'probe-button.png',
            `the download is named ${download.suggestedFilename()}, not probe-button.png`);
        const png = decodePng(readFileSync(await download.path()));
        if (sameSize(png, expected, 'the downloaded PNG')) {
            const rgba = new Uint8Array(4 * png.width * png.height).fill(255);
            for (let i = 0; i < png.width * png.height; ++i) {
                rgba.set(
                    png.pixels.subarray(png.channels * i, png.channels * i + png.channels), 4 * i);
            }
            const difference = firstDifference(rgba, expected);
            check(!difference, `the downloaded PNG: ${difference}`);
        }

        // 3. A reload with the server gone, once the service worker holds the site.
        await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
        await server.stop();
        await page.reload();
        const shown =
            await page.evaluate(() => ({
                                    width: Number(document.getElementById('width').value),
                                    height: Number(document.getElementById('height').value),
                                    tone: Number(document.getElementById('tone').value),
                                    blur: Number(document.getElementById('blur').value),
                                }));
        check(
            JSON.stringify(shown) === JSON.stringify(settings),
            `after a reload the controls show ${JSON.stringify(shown)}`);
        await page.waitForSelector('#result[data-state="ready"]');
        await expectCanvas(page, 'result', expectedSample, 'the sample after the reload');
    } finally {
        await browser.close();
        await server.stop();
        rmSync(work, {recursive: true, force: true});
    }
}

try {
    await main();
} catch (error) {
    failures.push(error.stack || String(error));
}
for (const failure of failures)
    console.error(`browser test: ${failure}`);
console.log(failures.length === 0 ? 'browser test: passed' : 'browser test: FAILED');
process.exit(failures.length === 0 ? 0 : 1);

// browser_test.mjs: the page in a real browser, held to the native host byte for byte.
//
// Serves the built page with `scripts/web.sh --serve` on 127.0.0.1 and drives the system's
// Chromium headless through playwright-core (installed by scripts/setup.sh test). Checks:
//   1. a picture of the test's own making, opened through the file input, reaches the filter as
//      the file holds it (the "before" canvas), and with the four controls set, the result canvas
//      holds exactly what `button-host apply` makes of the same file with the same settings;
//   2. "Download" gives a PNG named after the picture, of the same pixels;
//   3. a reload, with the server stopped, keeps the settings and still filters (the page and the
//      module come from the service worker's copy): the sample it shows then is, again, what the
//      host makes of samples/sample.png with those settings;
//   4. on a picture larger than the page, the corner view and the main view at 100 %, before and
//      after panning with the keys, show the host's own result pixels at their places;
//   5. a drag of a control draws results of settings between its first and its last, and the
//      last result drawn is of the last setting;
//   6. a picture past the pixel limit is refused with its size and the limit, the state "error"
//      and an empty file input; a download the host cannot write says so in the host's words;
//   7. opened as a file, the page says to serve it;
//   8. at a phone's size the page is no wider than the screen, a swipe on the picture scrolls it
//      and a swipe on the split's line does not;
//   9. pictures where the browser's decoder and the host's part ways (16 bits, every alpha level,
//      an ICC profile and EXIF orientation 6, grey) open in their own format, and each download
//      in each format is byte for byte button-host's file with the same options; a damaged JPEG
//      is refused with the host's message.
// Usage: node tests/web/browser_test.mjs BUTTON_HOST   (the page is built by scripts/web.sh)
// CHROMIUM names the browser; by default `chromium` on the path.
import {execFileSync, spawn} from 'node:child_process';
import {accessSync, constants, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {homedir, tmpdir} from 'node:os';
import {delimiter, dirname, join, resolve} from 'node:path';
import {createInterface} from 'node:readline';
import {fileURLToPath} from 'node:url';

import {decodePng, encodeBlackPng, encodeRgbPng} from './png_files.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// Made absolute: some of its runs are made from the test pictures' folder.
const host = process.argv[2] && resolve(process.argv[2]);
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

// The pixels a view's result canvas shows at 100 %, checked against the host's result at the
// picture's place they come from (the canvas says which).
async function expectView(page, selector, expected, what) {
    const view = await page.evaluate((chosen) => {
        const canvas = document.querySelector(chosen);
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        return {
            width: canvas.width,
            height: canvas.height,
            left: Number(canvas.dataset.firstColumn),
            top: Number(canvas.dataset.firstRow),
            scale: Number(canvas.dataset.scale),
            rgba: Array.from(data),
        };
    }, selector);
    if (!check(view.scale === 1, `${what} is at scale ${view.scale}, not 1`)) return null;
    const part = {
        width: view.width,
        height: view.height,
        rgb: new Uint8Array(3 * view.width * view.height)
    };
    for (let y = 0; y < view.height; ++y) {
        const from = 3 * ((view.top + y) * expected.width + view.left);
        part.rgb.set(expected.rgb.subarray(from, from + 3 * view.width), 3 * y * view.width);
    }
    const difference = firstDifference(Uint8Array.from(view.rgba), part);
    check(!difference, `${what} (from ${view.left}, ${view.top}): ${difference}`);
    return view;
}

async function statusText(page) { return page.textContent('#status'); }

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

async function largePictures(browser, address, folder) {
    const context = await browser.newContext();
    const page = await context.newPage();
    page.setDefaultTimeout(60000);
    page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
    await page.goto(address);
    await page.waitForSelector('#result[data-state="ready"]');
    for (const [name, value] of Object.entries(settings))
        await page.fill(`#${name}`, `${value}`);

    // 4. Wider and taller than the view, so the page shows it reduced, with the corner beside.
    const size = {width: 1999, height: 1201};
    const path = join(folder, 'large.png');
    writeFileSync(
        path, encodeRgbPng(size.width, size.height, makePicture(size.width, size.height)));
    const expected = hostResult(path);
    await page.setInputFiles('#picture', path);
    await page.waitForSelector('#result[data-state="ready"]');
    const reduced = Number(await page.getAttribute('#result', 'data-scale'));
    check(reduced < 1, `a ${size.width} x ${size.height} picture is shown at scale ${reduced}`);
    const corner = await expectView(page, '#corner canvas.after', expected, 'the corner view');
    if (corner) {
        check(
            corner.left + corner.width === size.width && corner.top === 0,
            `the corner view shows columns from ${corner.left} and rows from ${corner.top}, ` +
                `not the top right corner`);
    }
    await page.click('#zoom-100');
    await page.waitForSelector('#result[data-state="ready"]');
    const first = await expectView(page, '#result', expected, 'the view at 100 %');
    await page.focus('#view');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await page.waitForSelector('#result[data-state="ready"]');
    const moved = await expectView(page, '#result', expected, 'the view at 100 % after panning');
    if (first && moved) {
        check(
            moved.left > first.left && moved.top > first.top,
            `the arrow keys moved the view from ${first.left}, ${first.top} to ` +
                `${moved.left}, ${moved.top}`);
    }

    // 5. A drag along the width's slider, from its left end to its right end.
    await page.click('#zoom-fit');
    await page.waitForSelector('#result[data-state="ready"]');
    await page.evaluate(() => {
        window.drawnWidths = [];
        document.addEventListener(
            'button-frame', (event) => window.drawnWidths.push(event.detail.record[0]));
    });
    const slider = await page.locator('#width').boundingBox();
    const y = slider.y + slider.height / 2;
    await page.mouse.move(slider.x + 2, y);
    await page.mouse.down();
    const steps = 40;
    for (let i = 1; i <= steps; ++i) {
        await page.mouse.move(slider.x + 2 + ((slider.width - 4) * i) / steps, y);
        await page.waitForTimeout(15);
    }
    await page.mouse.up();
    await page.waitForSelector('#result[data-state="ready"]');
    const widths = await page.evaluate(() => window.drawnWidths);
    const last = Number(await page.inputValue('#width'));
    const between = new Set(widths.filter((width) => width > widths[0] && width < last));
    check(
        between.size >= 3,
        `a drag drew results of widths ${widths}, fewer than 3 between the first and ${last}`);
    check(
        widths.at(-1) === last, `the last result drawn is of width ${widths.at(-1)}, not ${last}`);

    // 6. Past the limit, then a download the browser cannot encode.
    const huge = join(folder, 'huge.png');
    writeFileSync(huge, encodeBlackPng(20000, 20000));
    await page.setInputFiles('#picture', huge);
    await page.waitForSelector('#result[data-state="error"]', {state: 'attached'});
    const refusal = await statusText(page);
    check(
        refusal.includes('20000 × 20000') && refusal.includes('256 megapixels'),
        `a 20000 x 20000 picture is refused with "${refusal}"`);
    check(await page.inputValue('#picture') === '', 'the refused file is left in the file input');
    await page.waitForTimeout(500);
    const after = await page.getAttribute('#result', 'data-state');
    check(after === 'error', `after the refusal the state turns ${after}`);

    // Too wide for WebP: the host's encoder refuses it, and the page says so in its words.
    const wide = join(folder, 'wide.png');
    writeFileSync(wide, encodeBlackPng(20000, 2));
    const hostSays = hostRefusal(wide, 'webp');
    await page.setInputFiles('#picture', wide);
    await page.waitForSelector('#result[data-state="ready"]');
    await page.selectOption('#format', 'WebP');
    await page.click('#download');
    await page.waitForFunction(
        () => document.getElementById('status').textContent.startsWith('No download'));
    const noDownload = await statusText(page);
    check(
        hostSays && noDownload === `No download: ${hostSays}`,
        `a WebP download too wide for WebP says "${noDownload}"; button-host says "${hostSays}"`);
    await context.close();
}

// What button-host says on standard error, without its name, when it refuses to write input in
// the format of extension; null when it does not refuse.
function hostRefusal(input, extension) {
    // Run beside the file and given bare names, so that its messages name the files as the
    // page's do.
    const folder = join(work, 'settings');
    const output = `${stemOf(input)}-button.${extension}`;
    const name = input.replace(/^.*\//, '');
    try {
        execFileSync(
            host, ['apply', name, '-o', output, '--settings', folder, '--force', '-q'],
            {cwd: dirname(input), stdio: ['ignore', 'ignore', 'pipe']});
        return null;
    } catch (error) {
        return error.stderr.toString().trim().replace(/^button-host: /, '');
    }
}

function stemOf(path) { return path.replace(/^.*\//, '').replace(/\.[^.]*$/, ''); }

// The downloads' formats and options, as the page offers them and as button-host takes them.
const downloadCases = [
    {format: 'PNG', extension: 'png', quality: 90},
    {format: 'JPEG', extension: 'jpg', quality: 85},
    {format: 'WebP', extension: 'webp', quality: 70},
    {format: 'WebP', extension: 'webp', quality: 100, lossless: true},
    {format: 'TIFF', extension: 'tif', quality: 90},
];

// The test's pictures where the browser's own decoder and the host's part ways, made with
// ImageMagick and exiftool: the format the page picks for each by default, and whether its
// result canvas is held to the host's 8-bit pixels (hostResult's PPM: not for 16 bits, which it
// keeps, nor where alpha is partial, since a canvas keeps colours multiplied by alpha).
function hostPictures(folder) {
    // The last argument names the output's kind before its path ("PNG32:"), or is "".
    const make = (name, ...args) => {
        const path = join(folder, name);
        execFileSync('convert', [...args.slice(0, -1), args.at(-1) + path]);
        return path;
    };
    const deep = make(
        'deep.png', '-seed', '5', '-size', '97x61', 'plasma:fractal', '-depth', '16', 'PNG48:');
    // Every alpha level from 0 to 255 across, colours varying down and across.
    const alpha = make(
        'alpha.png', '-seed', '6', '-size', '256x24', 'plasma:fractal', '(', '-size', '24x256',
        'gradient:black-white', '-rotate', '-90', ')', '-alpha', 'off', '-compose', 'CopyOpacity',
        '-composite', 'PNG32:');
    const oriented = make(
        'oriented.jpg', '-seed', '7', '-size', '83x57', 'plasma:fractal', '-quality', '92', '');
    execFileSync('exiftool', [
        '-q', '-overwrite_original', '-n', '-Orientation=6',
        '-icc_profile<=/usr/share/color/icc/ghostscript/a98.icc', oriented
    ]);
    const grey = make(
        'grey.jpg', '-seed', '8', '-size', '75x49', 'plasma:fractal', '-colorspace', 'Gray',
        '-type', 'Grayscale', '');
    return [
        {path: deep, format: 'PNG', canvas: false},
        {path: alpha, format: 'PNG', canvas: false},
        {path: oriented, format: 'JPEG', canvas: true},
        {path: grey, format: 'JPEG', canvas: true},
    ];
}

// 9. The download of each picture in each format is byte for byte what button-host apply writes
// with the same settings and options; a damaged JPEG is refused with the host's message.
async function hostFiles(browser, address, folder) {
    const context = await browser.newContext({acceptDownloads: true});
    const page = await context.newPage();
    page.setDefaultTimeout(60000);
    page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
    await page.goto(address);
    await page.waitForSelector('#result[data-state="ready"]');
    for (const [name, value] of Object.entries(settings))
        await page.fill(`#${name}`, `${value}`);
    const settingsFolder = join(work, 'settings');
    for (const picture of hostPictures(folder)) {
        const name = picture.path.replace(/^.*\//, '');
        await page.setInputFiles('#picture', picture.path);
        await page.waitForSelector('#result[data-state="ready"]');
        const chosen = await page.inputValue('#format');
        check(
            chosen === picture.format, `${name}: the page chose ${chosen}, not ${picture.format}`);
        if (picture.canvas) {
            await expectCanvas(
                page, 'result', hostResult(picture.path), `${name}: the result canvas`);
        }
        for (const option of downloadCases) {
            await page.selectOption('#format', option.format);
            if (option.format === 'WebP') await page.setChecked('#lossless', !!option.lossless);
            if (!option.lossless && option.format !== 'PNG' && option.format !== 'TIFF')
                await page.fill('#quality', `${option.quality}`);
            const what = `${name} as ${option.format} at ${option.quality}`;
            const [download] =
                await Promise.all([page.waitForEvent('download'), page.click('#download')]);
            const wanted = `${stemOf(name)}-button.${option.extension}`;
            check(
                download.suggestedFilename() === wanted,
                `${what}: the download is named ${download.suggestedFilename()}, not ${wanted}`);
            const expected = join(folder, `expected.${option.extension}`);
            execFileSync(host, [
                'apply', picture.path, '-o', expected, '--settings', settingsFolder, '--quality',
                `${option.quality}`, '--force', '-q'
            ]);
            const got = readFileSync(await download.path());
            const want = readFileSync(expected);
            check(
                got.equals(want),
                `${what}: the download (${got.length} bytes) is not button-host's file ` +
                    `(${want.length} bytes)`);
        }
    }

    // A JPEG cut short: the host's reader names the fault, and the page shows its words.
    const whole = readFileSync(join(folder, 'oriented.jpg'));
    const damaged = join(folder, 'damaged.jpg');
    writeFileSync(damaged, whole.subarray(0, Math.floor(whole.length / 2)));
    const hostSays = hostRefusal(damaged, 'png');
    await page.setInputFiles('#picture', damaged);
    await page.waitForSelector('#result[data-state="error"]', {state: 'attached'});
    const shown = await statusText(page);
    check(
        hostSays && shown === hostSays,
        `a damaged JPEG is refused with "${shown}"; button-host says "${hostSays}"`);
    await context.close();
}

// 8. A phone: 360 CSS pixels wide, touch.
async function phone(browser, address) {
    const context = await browser.newContext(
        {viewport: {width: 360, height: 640}, isMobile: true, hasTouch: true});
    const page = await context.newPage();
    page.setDefaultTimeout(60000);
    await page.goto(address);
    await page.waitForSelector('#result[data-state="ready"]');
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    check(wide <= 360, `at 360 px wide the page is ${wide} px wide`);
    const session = await context.newCDPSession(page);
    // How far a swipe up from a point of the element (share across, middle down) scrolls the
    // page, the element first brought to the middle of the screen.
    const swipe = async (selector, share) => {
        const start = await page.evaluate((chosen) => {
            document.querySelector(chosen).scrollIntoView({block: 'center'});
            return window.scrollY;
        }, selector);
        const box = await page.locator(selector).boundingBox();
        const x = Math.round(box.x + box.width * share);
        const y = Math.round(box.y + box.height / 2);
        await session.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}]});
        for (let i = 1; i <= 10; ++i) {
            await session.send(
                'Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [{x, y: y - 10 * i}]});
        }
        await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
        await page.waitForTimeout(300);
        return (await page.evaluate(() => window.scrollY)) - start;
    };
    // The page's picture as it loads: the sample, smaller than the view, so the view cannot pan.
    const onPicture = await swipe('#view', 0.25);  // away from the split in its middle
    check(onPicture > 0, `a swipe on the picture scrolled the page by ${onPicture} px`);
    const onLine = await swipe('#view .split-line span', 0.5);
    check(onLine === 0, `a swipe on the split's handle scrolled the page by ${onLine} px`);
    await context.close();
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

        // 4 to 6 in a context of their own, so the settings they move are not the ones step 3
        // finds after its reload.
        await largePictures(browser, await server.address, work);
        await hostFiles(browser, await server.address, work);
        await phone(browser, await server.address);
        // 7.
        const filePage = await browser.newPage();
        await filePage.goto(`file://${join(root, 'build-web/site/index.html')}`);
        await filePage.waitForSelector('#result[data-state="error"]', {state: 'attached'});
        const fileMessage = await statusText(filePage);
        check(fileMessage.includes('scripts/web.sh --serve'), `opened as a file: "${fileMessage}"`);
        await filePage.close();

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

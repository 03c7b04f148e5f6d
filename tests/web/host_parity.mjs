// host_parity.mjs: the page's WebAssembly build of the host's picture code (PageApply in
// web/picture_job.cpp), under node, held to the native button-host on every picture of a folder
// (the picture fuzz target's seeds: each format the host reads, with their odd kinds and damaged
// files) written in each format the host writes. For each pair the two must agree: the same
// bytes, or the same refusal, and the same messages (notes included), word for word.
//
// Usage: node tests/web/host_parity.mjs BUTTON_JS BUTTON_HOST PICTURE_FOLDER
import {execFileSync, spawnSync} from 'node:child_process';
import {copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';

const [script, hostArgument, folder] = process.argv.slice(2);
if (!folder) {
    console.error('usage: node tests/web/host_parity.mjs BUTTON_JS BUTTON_HOST PICTURE_FOLDER');
    process.exit(2);
}
const host = resolve(hostArgument);
// One output of each format; PAM for Netpbm, the one that keeps alpha.
const outputs = ['png', 'jpg', 'webp', 'tif', 'bmp', 'tga', 'pam'];
// Settings that are not the module's defaults, with a quality that is not the host's default.
const settings = ['--width', '9', '--height', '5', '--tone', '70', '--blur', '2'];
const quality = '77';

const work = mkdtempSync(join(tmpdir(), 'button-host-parity-'));
const failures = [];
try {
    const settingsFolder = join(work, 'settings');
    execFileSync(host, ['settings', '--settings', settingsFolder, ...settings], {stdio: 'ignore'});
    const [settingsFile] = readdirSync(settingsFolder);

    // The .wasm is handed over as bytes: node's fetch cannot read it by path.
    const create = createRequire(import.meta.url)(resolve(script));
    const page =
        await create({wasmBinary: readFileSync(resolve(script).replace(/\.js$/, '.wasm'))});
    page.FS.mkdir('/settings');
    page.FS.writeFile(
        `/settings/${settingsFile}`, readFileSync(join(settingsFolder, settingsFile)));
    page.FS.mkdir('/pictures');
    page.FS.chdir('/pictures');

    let pairs = 0;
    let written = 0;
    for (const name of readdirSync(folder).sort()) {
        // Run beside a copy with bare names, as the page names its files.
        copyFileSync(join(folder, name), join(work, name));
        page.FS.writeFile(name, readFileSync(join(folder, name)));
        for (const extension of outputs) {
            const output = `out.${extension}`;
            const run = spawnSync(
                host,
                [
                    'apply', name, '-o', output, '--settings', settingsFolder, '--quality', quality,
                    '--force'
                ],
                {cwd: work, stdio: ['ignore', 'ignore', 'pipe']});
            const hostDone = run.status === 0;
            const hostSays = run.stderr.toString()
                                 .split('\n')
                                 .filter((line) => line)
                                 .map((line) => line.replace(/^button-host: /, ''))
                                 .join('\n');
            const done = page.ccall(
                'PageApply', 'number', ['string', 'string', 'number', 'string'],
                [name, output, Number(quality), '/settings/']);
            const pageSays = page.UTF8ToString(page._PageMessage());
            const what = `${name} as .${extension}`;
            ++pairs;
            if (Boolean(done) !== hostDone) {
                failures.push(
                    `${what}: the page ${done ? 'wrote it' : 'refused it'} ("${pageSays}"), ` +
                    `button-host ${hostDone ? 'wrote it' : 'refused it'} ("${hostSays}")`);
                continue;
            }
            if (pageSays !== hostSays)
                failures.push(`${what}: the page says "${pageSays}", button-host "${hostSays}"`);
            if (done) {
                ++written;
                const got = page.FS.readFile(output);
                const want = readFileSync(join(work, output));
                if (!Buffer.from(got).equals(want)) {
                    failures.push(
                        `${what}: the page wrote ${got.length} bytes that are not ` +
                        `button-host's ${want.length}`);
                }
                page.FS.unlink(output);
            }
        }
        page.FS.unlink(name);
    }
    if (pairs === 0) failures.push(`${folder} holds no pictures`);
    console.log(`host parity: ${pairs} pictures and formats compared, ${written} written by both`);
} catch (error) {
    failures.push(error.stack || String(error));
} finally {
    rmSync(work, {recursive: true, force: true});
}
for (const failure of failures)
    console.error(`host parity: ${failure}`);
console.log(failures.length === 0 ? 'host parity: passed' : 'host parity: FAILED');
process.exit(failures.length === 0 ? 0 : 1);

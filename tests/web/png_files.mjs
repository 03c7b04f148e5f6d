// png_files.mjs: the browser test's own PNG writer and reader, over node's zlib.
//
// Only what the test needs: 8-bit RGB or RGBA, not interlaced, and a 1-bit black one of any size.
// The writer makes the test's picture (no colour chunks, so a browser has nothing to convert); the
// reader checks the page's download and undoes all five row filters, since browsers choose filters
// row by row. Anything else is refused, so a file the reader does not understand fails the test
// instead of passing it.
import {deflateSync, inflateSync} from 'node:zlib';

const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

const crcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k)
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes)
        c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
}

// An RGB PNG of width x height from rgb, 3 bytes a pixel, rows top first.
export function encodeRgbPng(width, height, rgb) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter choice, not interlaced
    const rows = Buffer.alloc(height * (1 + 3 * width));
    for (let y = 0; y < height; ++y) {
        rows.set(rgb.subarray(y * 3 * width, (y + 1) * 3 * width), y * (1 + 3 * width) + 1);
    }
    return Buffer.concat([
        signature,
        chunk('IHDR', header),
        chunk('IDAT', deflateSync(rows)),
        chunk('IEND', Buffer.alloc(0)),
    ]);
}

// A black 1-bit grey PNG of width x height: a small file however many pixels it holds, for a
// picture past a size limit. Every row is its filter byte 0 and zero bits.
export function encodeBlackPng(width, height) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([1, 0, 0, 0, 0], 8);  // 1 bit, grey, deflate, no filter choice, not interlaced
    const rows = Buffer.alloc(height * (1 + Math.ceil(width / 8)));
    return Buffer.concat([
        signature,
        chunk('IHDR', header),
        chunk('IDAT', deflateSync(rows, {level: 9})),
        chunk('IEND', Buffer.alloc(0)),
    ]);
}

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a);
    const pb = Math.abs(p - b);
    const pc = Math.abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// {width, height, channels (3 or 4), pixels} of an 8-bit RGB or RGBA PNG; throws on anything else.
export function decodePng(file) {
    if (!file.subarray(0, 8).equals(signature)) throw new Error('not a PNG file');
    let at = 8;
    let header = null;
    const data = [];
    for (;;) {
        const length = file.readUInt32BE(at);
        const type = file.toString('latin1', at + 4, at + 8);
        const body = file.subarray(at + 8, at + 8 + length);
        if (crc32(file.subarray(at + 4, at + 8 + length)) !== file.readUInt32BE(at + 8 + length)) {
            throw new Error(`${type} chunk: wrong CRC`);
        }
        at += 12 + length;
        if (type === 'IHDR')
            header = body;
        else if (type === 'IDAT')
            data.push(body);
        else if (type === 'IEND')
            break;
    }
    const width = header.readUInt32BE(0);
    const height = header.readUInt32BE(4);
    const [depth, colour, , , interlace] = header.subarray(8);
    if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
        throw new Error(
            `unsupported PNG: depth ${depth}, colour type ${colour}, interlace ${interlace}`);
    }
    const channels = colour === 6 ? 4 : 3;
    const stride = channels * width;
    const raw = inflateSync(Buffer.concat(data));
    const pixels = new Uint8Array(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; ++i) {
            const left = i >= channels ? pixels[y * stride + i - channels] : 0;
            const up = y > 0 ? pixels[(y - 1) * stride + i] : 0;
            const corner = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
            const guess = [0, left, up, (left + up) >> 1, paeth(left, up, corner)][filter];
            if (guess === undefined) throw new Error(`row ${y}: unknown filter ${filter}`);
            pixels[y * stride + i] = (line[i] + guess) & 0xff;
        }
    }
    return {width, height, channels, pixels};
}

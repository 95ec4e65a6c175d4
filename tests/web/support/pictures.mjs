// tests/web/support/pictures.mjs — runs of the native runner to compare the page with, and
// the pixels of the files both leave: PNG screenshots (through netpbm) and PCX pictures.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { paths } from './paths.mjs';

// Runs the native headless runner in dir on a script; returns the exit status.
export function runNative(dir, script, extra = []) {
    const { native, data } = paths();
    fs.writeFileSync(path.join(dir, 'script.txt'), script);
    const r = spawnSync(native, ['--headless', '--script', 'script.txt', '--data-dir', data, ...extra],
        { cwd: dir, encoding: 'utf8', timeout: 120_000 });
    if (r.status !== 0) throw new Error(`native run: status ${r.status}: ${r.stderr}`);
    return r;
}

// Width, height and RGB pixels of a PNG.
export function pngImage(file) {
    const ppm = execFileSync('pngtopnm', [file], { maxBuffer: 1 << 26 });
    const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 64));
    if (!header) throw new Error(`${file}: not an RGB picture`);
    return { width: +header[1], height: +header[2], rgb: ppm.subarray(header[0].length) };
}

// The palette indices of an 8-bit run-length PCX, row by row.
export function pcxIndices(bytes) {
    const w = bytes.readUInt16LE(8) - bytes.readUInt16LE(4) + 1;
    const h = bytes.readUInt16LE(10) - bytes.readUInt16LE(6) + 1;
    const line = bytes.readUInt16LE(66);
    const out = Buffer.alloc(w * h);
    let p = 128;
    for (let y = 0; y < h; ++y) {
        for (let x = 0; x < line;) {
            let v = bytes[p++], n = 1;
            if ((v & 0xc0) === 0xc0) {
                n = v & 0x3f;
                v = bytes[p++];
            }
            for (; n > 0; --n, ++x) if (x < w) out[y * w + x] = v;
        }
    }
    return { width: w, height: h, indices: out };
}

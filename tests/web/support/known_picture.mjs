// tests/web/support/known_picture.mjs — the picture the fake webcam shows: 8 x 8 flat blocks
// of 32 pixels, one grey level each, every one of the digitiser's 64 levels at the centre
// of its band (4k + 2), so that the webcam's YUV round trip cannot move a level. The same
// picture as a PGM for the native runner's image camera, and as the Y4M the browser plays.
import fs from 'node:fs';
import path from 'node:path';

const side = 256;

export function knownGrey() {
    const g = Buffer.alloc(side * side);
    for (let y = 0; y < side; ++y)
        for (let x = 0; x < side; ++x) g[y * side + x] = 4 * (((y >> 5) * 8 + (x >> 5) * 5) % 64) + 2;
    return g;
}

// Writes known.pgm and known.y4m into dir; returns their paths.
export function writeKnownPicture(dir) {
    const g = knownGrey();
    const pgm = path.join(dir, 'known.pgm');
    fs.writeFileSync(pgm, Buffer.concat([Buffer.from(`P5\n${side} ${side}\n255\n`), g]));
    // Studio-range luma, neutral chroma: what a camera sends for this grey picture.
    const luma = Buffer.from(g.map((v) => Math.round(16 + (v * 219) / 255)));
    const chroma = Buffer.alloc(side * side / 2, 128);
    const frame = Buffer.concat([Buffer.from('FRAME\n'), luma, chroma]);
    const y4m = path.join(dir, 'known.y4m');
    fs.writeFileSync(y4m, Buffer.concat([
        Buffer.from(`YUV4MPEG2 W${side} H${side} F30:1 Ip A1:1 C420jpeg\n`), frame, frame]));
    return { pgm, y4m };
}

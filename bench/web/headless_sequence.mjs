// bench/web/headless_sequence.mjs — the 1,000-picture plain sequence (bench/figures' script)
// run headless by the native runner and by the WebAssembly runner under node, in fresh
// folders on tmpfs, each run checked (exit 0, 1,000 pictures). Prints the best and the median
// wall time of each, node's own start-up (`node -e 0`), and the WebAssembly run's time inside
// node: from the moment frameget.js is loaded to the process's exit, start-up left out.
//   node bench/web/headless_sequence.mjs [--runs=N] [--native=PATH] [--wasm=PATH] [--pictures=N]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { paths } from '../../tests/web/support/paths.mjs';

const arg = (name, fallback) => process.argv.find((a) => a.startsWith(`--${name}=`))?.split('=')[1] ?? fallback;
const runs = Number(arg('runs', 5));
const pictures = Number(arg('pictures', 1000));
const native = path.resolve(arg('native', paths().native));
const wasm = path.resolve(arg('wasm', paths().wasm));
const data = paths().data;
const workRoot = fs.existsSync('/dev/shm') ? '/dev/shm' : os.tmpdir();

function sequenceScript(n) {
    const lines = ['wait 500ms', 'click left 24 72', 'key space', 'wait 300ms', 'type bench', 'key enter', 'wait 1s'];
    for (let i = 0; i < n; ++i) lines.push('key space', 'wait 150ms');
    lines.push('wait 1s', 'key esc', 'wait 1s', 'key esc', 'wait 2s');
    return lines.join('\n') + '\n';
}

// Loads frameget.js in this process and writes, at exit, how long the run took from its load.
const inside = `const t0 = performance.now();
process.on('exit', () => require('fs').writeSync(3, String(performance.now() - t0)));
const file = process.argv[2];
process.argv.splice(1, 1);
require(file);
`;

function once(command, args, expectPictures, timed) {
    const dir = fs.mkdtempSync(path.join(workRoot, 'frameget-webbench-'));
    try {
        fs.writeFileSync(path.join(dir, 's.txt'), sequenceScript(pictures));
        const t0 = process.hrtime.bigint();
        const p = spawnSync(command, args, {
            cwd: dir, stdio: ['ignore', 'ignore', 'pipe', timed ? 'pipe' : 'ignore'],
            env: { ...process.env, NODE_PATH: process.env.NODE_PATH ?? '/usr/share/nodejs' },
        });
        const wall = Number(process.hrtime.bigint() - t0) / 1e9;
        if (p.status !== 0) throw new Error(`${command} ${args.join(' ')} exited ${p.status}: ${p.stderr}`);
        const written = fs.readdirSync(dir).filter((f) => f.endsWith('.PCX')).length;
        if (written !== expectPictures) throw new Error(`${command} wrote ${written} pictures, not ${expectPictures}`);
        const insideS = timed ? Number(p.output[3].toString()) / 1000 : NaN;
        if (timed && !Number.isFinite(insideS)) throw new Error('the run inside node gave no time');
        return { wall, inside: insideS };
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

const stats = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return { best: s[0], median: s[Math.floor(s.length / 2)] };
};
const headless = ['--headless', '--script', 's.txt', '--data-dir', data];
const wrapper = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'frameget-webbench-')), 'inside.cjs');
fs.writeFileSync(wrapper, inside);

const rows = { native: [], wasm: [], inside: [], node: [] };
for (let i = 0; i < runs; ++i) {  // interleaved, so a change in the machine's load hits all alike
    rows.native.push(once(native, headless, pictures, false).wall);
    const w = once('node', [wrapper, wasm, ...headless], pictures, true);
    rows.wasm.push(w.wall);
    rows.inside.push(w.inside);
    rows.node.push(once('node', ['-e', '0'], 0, false).wall);
}
fs.rmSync(path.dirname(wrapper), { recursive: true, force: true });

const n = stats(rows.native), w = stats(rows.wasm), t = stats(rows.inside), s = stats(rows.node);
const f = (x) => `${x.toFixed(3)} s`;
console.log(`${pictures}-picture plain sequence, ${runs} runs each, in ${workRoot}`);
console.log(`| figure | best | median | ratio to native (median) |`);
console.log(`|---|---|---|---|`);
console.log(`| native runner | ${f(n.best)} | ${f(n.median)} | 1.00 |`);
console.log(`| WebAssembly runner under node, whole process | ${f(w.best)} | ${f(w.median)} | ${(w.median / n.median).toFixed(2)} |`);
console.log(`| WebAssembly runner, inside node (from loading frameget.js to exit) | ${f(t.best)} | ${f(t.median)} | ${(t.median / n.median).toFixed(2)} |`);
console.log(`| node's own start-up (node -e 0) | ${f(s.best)} | ${f(s.median)} | ${(s.median / n.median).toFixed(2)} |`);

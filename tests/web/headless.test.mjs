// tests/web/headless.test.mjs — the command-line runner built for WebAssembly, run under
// node, writes the native runner's files to the byte: the same scripts, run by both in
// fresh folders, must leave the same pictures and sound, and screenshots of the same pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { paths } from './support/paths.mjs';

const { native, wasm, data } = paths();

// Each case: a script and the files it must leave (besides the script itself).
const cases = [
    {
        name: 'a capture moved, brightened and saved as PCX',
        files: ['SUNSET.PCX', 'menu.png', 'live.png'],
        script: `wait 300ms
key space
wait 1s
key right 4
key kp_plus 2
screenshot live.png
key esc
wait 200ms
click left 183 56
type sunset
key enter
wait 500ms
screenshot menu.png
key esc
wait 2s
`,
    },
    {
        name: 'colour passes through the filter wheel saved as TGA, horizontal on',
        files: ['RGB.TGA'],
        script: `wait 300ms
click left 24 93
click left 24 109
wait 100ms
key space
wait 1s
key space
wait 300ms
filter red
key space
wait 1s
filter green
key space
wait 1s
filter blue
key space
wait 1s
key esc
wait 1s
click left 183 56
wait 300ms
type rgb
key enter
wait 1s
key esc
wait 2s
`,
    },
    {
        name: 'a sequence of three, the help screen, the closing screen',
        files: ['CAT000.PCX', 'CAT001.PCX', 'CAT002.PCX', 'help.png', 'closing.png'],
        script: `wait 300ms
click left 24 72
key space
wait 300ms
type cat
key enter
wait 1s
key space
wait 300ms
key space
wait 300ms
key space
wait 1s
key esc
wait 1s
click left 24 181
wait 500ms
screenshot help.png
key x
wait 500ms
key esc
wait 2s
`,
        extra: ['--screenshot-at-exit', 'closing.png'],
    },
];

function run(program, dir, script, extra = []) {
    fs.writeFileSync(path.join(dir, 'script.txt'), script);
    const argv = ['--headless', '--script', 'script.txt', '--data-dir', data,
        '--record-audio', 'sound.wav', ...extra];
    const [cmd, args] = program.endsWith('.js') ? [process.execPath, [program, ...argv]] : [program, argv];
    const r = spawnSync(cmd, args, { cwd: dir, encoding: 'utf8', timeout: 120_000 });
    return { status: r.status, stderr: r.stderr, stdout: r.stdout };
}

// RGB pixels of a PNG, through netpbm, so that two encoders' files compare by what they show.
function pixels(file) {
    return execFileSync('pngtopnm', [file], { maxBuffer: 1 << 26 });
}

for (const c of cases) {
    test(`wasm headless run equals the native one: ${c.name}`, () => {
        const root = fs.mkdtempSync(path.join(os.tmpdir(), 'frameget-wasm-'));
        try {
            const dirs = { native: path.join(root, 'native'), wasm: path.join(root, 'wasm') };
            fs.mkdirSync(dirs.native);
            fs.mkdirSync(dirs.wasm);
            const a = run(native, dirs.native, c.script, c.extra);
            const b = run(wasm, dirs.wasm, c.script, c.extra);
            assert.equal(a.status, 0, `native: ${a.stderr}`);
            assert.equal(b.status, a.status, `wasm: ${b.stderr}`);
            assert.equal(b.stdout, a.stdout);
            assert.equal(b.stderr, a.stderr);
            const listing = (d) => fs.readdirSync(d).sort();
            assert.deepEqual(listing(dirs.wasm), listing(dirs.native));
            for (const f of [...c.files, 'sound.wav'])
                assert.ok(listing(dirs.native).includes(f), `the run left no ${f}`);
            for (const f of listing(dirs.native)) {
                const x = path.join(dirs.native, f), y = path.join(dirs.wasm, f);
                if (f.endsWith('.png')) assert.ok(pixels(x).equals(pixels(y)), `${f}: pixels differ`);
                else assert.ok(fs.readFileSync(x).equals(fs.readFileSync(y)), `${f}: bytes differ`);
            }
        } finally {
            fs.rmSync(root, { recursive: true, force: true });
        }
    });
}

test('wasm headless run keeps the exit status of a missing data file', () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'frameget-wasm-'));
    try {
        const script = 'wait 1s\nkey esc\nwait 1s\n';
        const empty = path.join(root, 'empty');
        fs.mkdirSync(empty);
        const results = ['native', 'wasm'].map((which) => {
            const dir = path.join(root, which);
            fs.mkdirSync(dir);
            fs.writeFileSync(path.join(dir, 'script.txt'), script);
            const program = which === 'native' ? native : wasm;
            const argv = ['--headless', '--script', 'script.txt', '--data-dir', empty];
            const r = which === 'native'
                ? spawnSync(program, argv, { cwd: dir, encoding: 'utf8' })
                : spawnSync(process.execPath, [program, ...argv], { cwd: dir, encoding: 'utf8' });
            return { status: r.status, stderr: r.stderr, stdout: r.stdout };
        });
        assert.equal(results[0].status, 1);
        assert.deepEqual(results[1], results[0]);
    } finally {
        fs.rmSync(root, { recursive: true, force: true });
    }
});

// Saves onto names that are taken, each as the native run treats it: a picture replaced (its
// mode kept), and a symbolic link, a folder and a read-only file refused; the data files are
// reached through symbolic links. The file layer under node looks at names and opened files
// in its own way, so this is where it could part from the native one.
test('wasm headless run equals the native one: saves onto taken names', () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'frameget-wasm-'));
    try {
        const linked = path.join(root, 'data');
        fs.mkdirSync(linked);
        for (const f of fs.readdirSync(data)) fs.symlinkSync(path.join(data, f), path.join(linked, f));
        const names = ['sunset', 'chmod', 'link', 'rock', 'ro'];
        const lines = ['wait 300ms', 'key space', 'wait 1s', 'key esc', 'wait 200ms'];
        for (const n of names) lines.push('click left 183 56', 'wait 300ms', `type ${n}`, 'key enter', 'wait 2s');
        lines.push('key esc', 'wait 2s');
        const results = ['native', 'wasm'].map((which) => {
            const dir = path.join(root, which);
            fs.mkdirSync(dir);
            fs.writeFileSync(path.join(dir, 'SUNSET.PCX'), 'an older picture\n');
            fs.writeFileSync(path.join(dir, 'CHMOD.PCX'), 'kept mode\n', { mode: 0o640 });
            fs.chmodSync(path.join(dir, 'CHMOD.PCX'), 0o640);
            fs.writeFileSync(path.join(dir, 'target.bin'), 'x');
            fs.symlinkSync('target.bin', path.join(dir, 'LINK.PCX'));
            fs.mkdirSync(path.join(dir, 'ROCK.PCX'));
            fs.writeFileSync(path.join(dir, 'RO.PCX'), 'read-only\n');
            fs.chmodSync(path.join(dir, 'RO.PCX'), 0o444);
            fs.writeFileSync(path.join(dir, 'script.txt'), lines.join('\n') + '\n');
            const argv = ['--headless', '--script', 'script.txt', '--data-dir', linked, '--record-audio', 'sound.wav'];
            const r = which === 'native'
                ? spawnSync(native, argv, { cwd: dir, encoding: 'utf8', timeout: 120_000 })
                : spawnSync(process.execPath, [wasm, ...argv], { cwd: dir, encoding: 'utf8', timeout: 120_000 });
            const files = {};
            for (const f of fs.readdirSync(dir).sort()) {
                const st = fs.lstatSync(path.join(dir, f));
                const at = path.join(dir, f);
                const what = st.isFile() ? fs.readFileSync(at).toString('base64')
                    : st.isSymbolicLink() ? `link to ${fs.readlinkSync(at)}` : 'folder';
                files[f] = { mode: st.mode, what };
            }
            return { status: r.status, stdout: r.stdout, stderr: r.stderr, files };
        });
        const [a, b] = results;
        assert.match(a.stderr, /LINK\.PCX not saved.*\n.*ROCK\.PCX not saved.*\n.*RO\.PCX not saved/);
        assert.notEqual(a.files['SUNSET.PCX'].what, Buffer.from('an older picture\n').toString('base64'));
        assert.equal(a.files['CHMOD.PCX'].mode & 0o777, 0o640);
        assert.deepEqual(b, a);
    } finally {
        fs.rmSync(root, { recursive: true, force: true });
    }
});

// bench/web/page_open.mjs — opening the page to its menu against opening a blank page with one
// canvas, in Debian's chromium (headless, as tests/web drives it), each from a fresh browser
// context (nothing cached, no service worker yet) and again warm (the same context reloaded,
// the service worker and the browser's cache in place). The page's figure is the time from
// navigation to the menu's first input poll (Module.fg.menuReadyMs); the blank page's is the
// time from navigation to its canvas's first drawing, taken the same way (performance.now()).
//   node bench/web/page_open.mjs [SITE_DIR] [--runs=N]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from '../../tests/web/support/browser.mjs';
import { paths } from '../../tests/web/support/paths.mjs';
import { serveSite } from '../../tests/web/support/site_server.mjs';

const site = path.resolve(process.argv.slice(2).find((a) => !a.startsWith('--')) ?? paths().site);
const runs = Number(process.argv.find((a) => a.startsWith('--runs='))?.split('=')[1] ?? 10);

// The blank page: one canvas of the screen's size, drawn once by a script, as the page's first
// frame is drawn (putImageData), then asked for the next display frame.
const blank = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>blank</title></head>
<body><canvas id="c" width="320" height="200"></canvas>
<script>
const c = document.getElementById('c').getContext('2d');
const d = c.createImageData(320, 200);
d.data.fill(255);
c.putImageData(d, 0, 0);
window.drawnMs = performance.now();
</script></body></html>
`;

const stats = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return { best: s[0], median: s[Math.floor(s.length / 2)], worst: s[s.length - 1] };
};

async function opened(page, url, which) {
    await page.goto(url);
    if (which === 'page') {
        await page.waitForFunction(() => window.Module?.fg?.menuReadyMs > 0, null, { timeout: 30_000 });
        return page.evaluate(() => Module.fg.menuReadyMs);
    }
    await page.waitForFunction(() => window.drawnMs > 0, null, { timeout: 30_000 });
    return page.evaluate(() => window.drawnMs);
}

const blankDir = fs.mkdtempSync(path.join(os.tmpdir(), 'frameget-blank-'));
fs.writeFileSync(path.join(blankDir, 'index.html'), blank);
const servers = { page: await serveSite(site), blank: await serveSite(blankDir) };
const browser = await launch('refused');  // no camera: the menu needs none
const times = { page: { cold: [], warm: [] }, blank: { cold: [], warm: [] } };
try {
    for (let i = 0; i < runs; ++i) {
        for (const which of ['page', 'blank']) {  // interleaved, so the machine's load hits both alike
            const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
            const page = await context.newPage();
            times[which].cold.push(await opened(page, servers[which].url, which));
            if (which === 'page')  // the service worker has kept the files: open it again
                await page.waitForFunction(async () => {
                    await navigator.serviceWorker.ready;
                    return !!navigator.serviceWorker.controller;
                }, null, { timeout: 30_000 });
            times[which].warm.push(await opened(page, servers[which].url, which));
            await context.close();
        }
    }
} finally {
    await browser.close();
    servers.page.close();
    servers.blank.close();
    fs.rmSync(blankDir, { recursive: true, force: true });
}

const f = (x) => `${x.toFixed(0)} ms`;
console.log(`open to menu, ${runs} runs each, ${site}`);
console.log('| figure | best | median | worst | ratio to the blank page (median) |');
console.log('|---|---|---|---|---|');
for (const visit of ['cold', 'warm']) {
    const p = stats(times.page[visit]), b = stats(times.blank[visit]);
    console.log(`| ${visit}: the page to its menu | ${f(p.best)} | ${f(p.median)} | ${f(p.worst)} | ${(p.median / b.median).toFixed(2)} |`);
    console.log(`| ${visit}: a blank page with one canvas, drawn | ${f(b.best)} | ${f(b.median)} | ${f(b.worst)} | 1.00 |`);
}

// bench/web/idle_cpu.mjs — the whole browser's CPU while the page sits in the menu: every
// chromium process's CPU time (browser, renderer, GPU, camera, audio, network) over a quiet
// stretch, as a share of one core. The page gets the fake webcam (granted) or none (refused).
//   node bench/web/idle_cpu.mjs [SITE_DIR] [--seconds=N]
// Run from tests/web's node modules: NODE_PATH is not needed, the import is relative.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from '../../tests/web/support/browser.mjs';
import { writeKnownPicture } from '../../tests/web/support/known_picture.mjs';
import { paths } from '../../tests/web/support/paths.mjs';
import { serveSite } from '../../tests/web/support/site_server.mjs';

const site = process.argv.slice(2).find((a) => !a.startsWith('--')) ?? paths().site;
const seconds = Number(process.argv.find((a) => a.startsWith('--seconds='))?.split('=')[1] ?? 20);

async function totalCpuSeconds(browser) {
    const cdp = await browser.newBrowserCDPSession();
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    await cdp.detach();
    return processInfo.reduce((sum, p) => sum + p.cpuTime, 0);
}

async function measure(camera) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'frameget-idle-'));
    const server = await serveSite(path.resolve(site));
    const browser = await launch(camera === 'webcam' ? writeKnownPicture(work).y4m : 'refused');
    try {
        const page = await (await browser.newContext()).newPage();
        await page.goto(server.url);
        await page.waitForFunction(() => window.Module?.fg?.frames > 0, null, { timeout: 30_000 });
        await page.waitForTimeout(8000);  // the menu up, the camera's first minutes over
        const a = await totalCpuSeconds(browser), t0 = Date.now();
        await page.waitForTimeout(seconds * 1000);
        const b = await totalCpuSeconds(browser), t1 = Date.now();
        return (100 * (b - a)) / ((t1 - t0) / 1000);
    } finally {
        await browser.close();
        server.close();
        fs.rmSync(work, { recursive: true, force: true });
    }
}

for (const camera of ['webcam', 'none']) {
    const share = await measure(camera);
    console.log(`${site}: idle in the menu, camera ${camera}: ${share.toFixed(2)}% of a core (all processes, ${seconds} s)`);
}

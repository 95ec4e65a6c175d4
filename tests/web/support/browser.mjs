// tests/web/support/browser.mjs — Debian's chromium, headless, under Playwright, with a fake
// webcam playing a Y4M file (or a camera that is refused), and the page's canvas and
// controls within reach of a test.
import { chromium } from 'playwright-core';

export const chromiumPath = process.env.FRAMEGET_CHROMIUM ?? '/usr/bin/chromium';

// What every launch passes: nothing fetched, no GPU, no sound out, no sandbox as root.
export function quietArguments() {
    const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--no-first-run', '--disable-quic', '--mute-audio'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    return args;
}

// camera: a Y4M file for the fake webcam, or 'refused'.
export async function launch(camera) {
    const args = [...quietArguments(), '--use-fake-device-for-media-stream'];
    if (camera === 'refused') args.push('--deny-permission-prompts');
    else args.push('--use-fake-ui-for-media-stream', `--use-file-for-fake-video-capture=${camera}`);
    return chromium.launch({ executablePath: chromiumPath, headless: true, args });
}

// A fresh page on the site, once FRAMEGET has shown its first screen.
export async function openPage(browser, url) {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const opened = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => window.Module?.fg?.frames > 0, null, { timeout: 30_000 });
    return { page, context, errors, openMs: Date.now() - opened };
}

// What the canvas shows: the screen's size and RGB pixels. The canvas holds the screen
// enlarged by whole numbers of pixels; each screen pixel is read at its block's corner.
export async function canvasImage(page) {
    const { width, height, data } = await page.evaluate(() => {
        const c = document.getElementById('screen');
        const [width, height] = Module.fg.screenSize;
        const kx = c.width / width, ky = c.height / height;
        if (!Number.isInteger(kx) || !Number.isInteger(ky)) throw new Error(`uneven canvas ${c.width}x${c.height}`);
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const out = new Uint8Array(width * height * 4);
        for (let y = 0; y < height; ++y)
            for (let x = 0; x < width; ++x)
                out.set(d.subarray(((y * ky) * c.width + x * kx) * 4, ((y * ky) * c.width + x * kx) * 4 + 4), (y * width + x) * 4);
        return { width, height, data: Array.from(out) };
    });
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0, j = 0; i < data.length; i += 4) {
        rgb[j++] = data[i];
        rgb[j++] = data[i + 1];
        rgb[j++] = data[i + 2];
    }
    return { width, height, rgb };
}

// The page's pointer to screen pixel (x, y) of the 320 x 200 screen: the middle of it.
export async function screenPoint(page, x, y) {
    const box = await page.locator('#screen').boundingBox();
    return [box.x + ((x + 0.5) * box.width) / 320, box.y + ((y + 0.5) * box.height) / 200];
}
export async function moveTo(page, x, y) {
    await page.mouse.move(...(await screenPoint(page, x, y)));
}
export async function clickAt(page, x, y, button = 'left') {
    await moveTo(page, x, y);
    await page.mouse.down({ button });
    await page.waitForTimeout(60);
    await page.mouse.up({ button });
}

// Waits until the page has presented a screen satisfying `test` (given the canvas image).
export async function waitForScreen(page, test, timeoutMs = 10_000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
        const image = await canvasImage(page);
        if (test(image)) return image;
        if (Date.now() > end) return null;
        await page.waitForTimeout(100);
    }
}

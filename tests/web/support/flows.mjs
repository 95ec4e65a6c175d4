// tests/web/support/flows.mjs — the capture-and-save the tests do on the page, and the same
// as a script for the native runner, so that the two can be compared.
import { clickAt } from './browser.mjs';

// The native runner's script: the live view (its first entry captures), back, Save
// Picture, the name, Enter.
export function captureAndSaveScript(name) {
    return 'wait 300ms\nkey space\nwait 1s\nkey esc\nwait 300ms\nclick left 183 56\n' +
        `wait 300ms\ntype ${name}\nkey enter\nwait 1s\nkey esc\nwait 1s\n`;
}

// What the page downloads when start() runs: the file's name and bytes.
export async function downloadOf(page, start) {
    const download = page.waitForEvent('download', { timeout: 15_000 });
    await start();
    const d = await download;
    const stream = await d.createReadStream();
    const chunks = [];
    for await (const chunk of stream) chunks.push(chunk);
    return { name: d.suggestedFilename(), bytes: Buffer.concat(chunks) };
}

// The same on the page; typeName types the name (by default as a US keyboard does).
export async function captureAndSave(page, name, typeName = (n) => page.keyboard.type(n)) {
    await page.keyboard.press('Space');
    await page.waitForTimeout(1500);
    await page.keyboard.press('Escape');
    await page.waitForTimeout(500);
    await clickAt(page, 183, 56);
    await page.waitForTimeout(500);
    await typeName(name);
    return downloadOf(page, () => page.keyboard.press('Enter'));
}

// tests/web/support/session.mjs — what a test file shares: a scratch folder holding the known
// picture, the site served, and chromium with that picture as its webcam. Made before the
// file's tests, closed and removed after them.
import { after, before } from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from './browser.mjs';
import { writeKnownPicture } from './known_picture.mjs';
import { paths } from './paths.mjs';
import { serveSite } from './site_server.mjs';

export function knownCameraSession(prefix) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    const session = { work, known: writeKnownPicture(work), browser: null, server: null };
    Object.defineProperty(session, 'url', { get: () => session.server.url });
    before(async () => {
        session.server = await serveSite(paths().site);
        session.browser = await launch(session.known.y4m);
    });
    after(async () => {
        await session.browser?.close();
        session.server?.close();
        fs.rmSync(work, { recursive: true, force: true });
    });
    return session;
}

// tests/web/support/paths.mjs — where the browser tests find the builds they drive:
// the native runner, the WebAssembly runner, the data files and the site.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

export function paths() {
    return {
        top,
        native: process.env.FRAMEGET_NATIVE ?? path.join(top, 'build', 'frameget'),
        wasm: process.env.FRAMEGET_WASM ?? path.join(top, 'build-web', 'frameget.js'),
        site: process.env.FRAMEGET_SITE ?? path.join(top, 'build-web', 'site'),
        data: path.join(top, 'data'),
    };
}

// tests/web/support/site_server.mjs — serves the built site on a free loopback port, as any
// static web server would (the right types for .wasm and .js, nothing else).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.png': 'image/png',
    '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

export function serveSite(root) {
    const server = http.createServer((req, res) => {
        const url = new URL(req.url, 'http://localhost');
        const rel = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname).slice(1);
        const file = path.join(root, rel);
        if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            res.writeHead(404).end();
            return;
        }
        res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
        fs.createReadStream(file).pipe(res);
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () =>
            resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() }));
    });
}

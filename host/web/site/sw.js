// sw.js — the page's service worker: the site's files are kept at the first visit, so the
// page starts and runs without a network afterwards. The network comes first while there
// is one (so a new version is never mixed with an old one); the kept copy when there is not.
'use strict';

const keep = 'frameget-site';
const files = ['./', 'index.html', 'layout.js', 'page.js', 'page.css', 'speaker-worklet.js', 'frameget.js',
  'frameget.wasm', 'fflate.js', 'manifest.webmanifest', 'icon.svg', 'icon-48.png',
  'icon-128.png', 'icon-256.png'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(keep).then((c) => c.addAll(files)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  e.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      e.waitUntil(caches.open(keep).then((c) => c.put(request, copy)));
    }
    return response;
  }).catch(async () => {
    const c = await caches.open(keep);
    return (await c.match(request, { ignoreSearch: true })) ??
      (request.mode === 'navigate' ? c.match('index.html') : Response.error());
  }));
});

// The page's files kept for offline use: each request of the page's own files goes to the network first (so that
// a new version is taken as soon as it is served) and is kept; without a network the kept copy answers.
"use strict";
const kCache = "chill-page";
const kFiles = ["./", "index.html", "page.css", "page.js", "chill.js", "chill.wasm", "chill-mono.woff2",
                "favicon.svg", "manifest.webmanifest"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(kCache).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, {ignoreSearch: true}).then((kept) => kept ?? Response.error())));
});

#!/usr/bin/env node
// Serves the page on localhost with the two headers that give it SharedArrayBuffer (cross-origin
// isolation), which the engine's threads and input ring need: node web/serve.js [port].
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const web = __dirname;
const defaultBuild = process.env.KESTRIN_WASM_BUILD || path.join(web, '..', 'build-wasm');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm', '.map': 'application/json', '.png': 'image/png' };
// The engine's files come from the build; everything else from web/, node_modules included.
const fromBuild = new Set(['/kestrin.js', '/kestrin.wasm', '/kestrin.worker.js']);

function fileFor(urlPath, build) {
  if (fromBuild.has(urlPath)) return path.join(build, urlPath);
  const file = path.normalize(path.join(web, urlPath === '/' ? 'index.html' : urlPath));
  return file.startsWith(web + path.sep) ? file : null;
}

// isolated false leaves out the two headers, as a plain file server would; build names the
// engine's folder (both for the page's test).
function start(port, { isolated = true, build = defaultBuild } = {}) {
  const server = http.createServer((request, response) => {
    const headers = isolated
      ? { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp', 'Cache-Control': 'no-store' }
      : { 'Cache-Control': 'no-store' };
    // A file server reads: anything that would change or post something is refused by name.
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { ...headers, Allow: 'GET, HEAD' });
      response.end('method not allowed');
      request.resume();
      return;
    }
    let file = null;
    try {
      const urlPath = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      if (!urlPath.includes('\0')) file = fileFor(urlPath, build);
    } catch {
      // a malformed address: not found, like any other that names no file
    }
    fs.readFile(file || '', (error, data) => {
      if (error) {
        response.writeHead(404, headers);
        response.end('not found');
        return;
      }
      headers['Content-Type'] = types[path.extname(file)] || 'application/octet-stream';
      headers['Content-Length'] = data.length;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (require.main === module) {
  start(Number(process.argv[2] || process.env.PORT || 8080)).then((server) => {
    console.log(`Kestrin: http://localhost:${server.address().port}/`);
  });
}
module.exports = { start };

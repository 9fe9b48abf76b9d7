#!/usr/bin/env bash
# The page's modules under Node, then the page in headless Chromium, on the wasm build of
# tests/wasm/run.sh; the npm packages as web/package-lock.json pins them.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f build-wasm/kestrin.wasm ] || make wasm > /dev/null
(cd web && npm ci --no-audit --no-fund --loglevel=error)
(cd web && node --test test/modules.test.mjs)
node web/test/page.test.js

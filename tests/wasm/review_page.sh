#!/usr/bin/env bash
# The review's page pieces in headless Chromium on the wasm build (web/test/review-chromium.js);
# the npm packages as web/package-lock.json pins them.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f build-wasm/kestrin.wasm ] || make wasm > /dev/null
(cd web && npm ci --no-audit --no-fund --loglevel=error)
node web/test/review-chromium.js

#!/usr/bin/env bash
# Builds the wasm engine (make wasm) and runs it under Node through web/uci.js.
set -euo pipefail
cd "$(dirname "$0")/../.."
make wasm > /dev/null
node --no-experimental-fetch tests/wasm/protocol.js

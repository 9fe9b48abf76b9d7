#!/usr/bin/env node
// Game review from the command line: node web/review.js [--engine PATH] [--nodes N | --depth N |
// --movetime MS] [--jobs N] FILE (see review/cli.js). The review modules are ES modules, shared
// with the page.
'use strict';
import('./review/cli.js').then(({ main }) => main(process.argv.slice(2))).then((code) => {
  process.exitCode = code;
}, (e) => {
  process.stderr.write(`review: ${e.stack || e}\n`);
  process.exitCode = 3;
});

// Debian's Chromium, headless, through puppeteer-core (/usr/bin/chromium or $CHROMIUM): for the
// page's test and bench/wasm_nps.js. As root in CI and without network it needs no sandbox, a
// fresh profile and nothing fetched in the background. close() removes the profile too.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-chromium-'));
  const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', `--user-data-dir=${profile}`, '--disable-background-networking',
        '--disable-component-update', '--no-first-run'],
    });
  } catch (error) {
    removeProfile();
    throw error;
  }
  return { browser, close: async () => { await browser.close(); removeProfile(); } };
}

module.exports = { launchChromium };

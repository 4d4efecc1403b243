// Debian's own browsers, headless, driven by puppeteer-core (which never
// downloads a browser): Chromium over CDP, Firefox ESR over WebDriver
// BiDi.  The machines that run this have no network, so Chromium is told
// not to reach for one.  Shared by the page's tests and its benchmark.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const BROWSERS = {
  chromium: '/usr/bin/chromium',
  firefox: '/usr/bin/firefox-esr',
};

// A browser with a profile of its own, removed again by close().
export async function launch(name) {
  const profile = mkdtempSync(join(tmpdir(), `savtools-${name}-`));
  const options = name === 'chromium'
    ? {
        executablePath: BROWSERS.chromium,
        args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update',
               '--disable-sync', '--no-first-run', '--disable-quic', '--disable-gpu',
               `--user-data-dir=${profile}`],
      }
    // No default viewport: puppeteer would set it on every new page with
    // a command that Firefox ESR 140 lacks (see setViewport below).
    : { browser: 'firefox', executablePath: BROWSERS.firefox, userDataDir: profile,
        defaultViewport: null };
  const browser = await puppeteer.launch({ headless: true, ...options });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Serves the files of DIR on a loopback port: a page as text/html, every
// other file as application/octet-stream, since the split page's script
// and module must work whatever MIME type a host sends for them.
export async function serve(dir) {
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/^\/$/, '/index.html');
    try {
      const body = readFileSync(join(dir, name.replace(/\.\./g, '')));
      const type = name.endsWith('.html') ? 'text/html' : 'application/octet-stream';
      response.writeHead(200, { 'content-type': type });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// Opens the page and waits until its module is loaded.  ON_REQUEST, if
// given, sees the URL of every request, the page's own first; PRELOAD, if
// given, runs in the page before any of its own scripts.
export async function openPage(browser, url, viewport = { width: 1280, height: 900 }, onRequest, preload) {
  const page = await browser.newPage();
  if (onRequest) page.on('request', (request) => onRequest(request.url()));
  if (preload) await page.evaluateOnNewDocument(preload);
  await setViewport(page, viewport);
  await page.goto(url);
  await page.waitForSelector('body[data-state="ready"]');
  return page;
}

// Firefox is given its viewport by the WebDriver BiDi commands that size
// it, not by page.setViewport(): that also overrides the screen
// orientation, a command Firefox ESR 140 does not know ("unknown command
// emulation.setScreenOrientationOverride"), and nothing on the page
// depends on the orientation.  Touch is emulated where the browser can;
// the page is loaded afterwards, so no reload is needed for it.
async function setViewport(page, viewport) {
  if (page.browser().protocol !== 'webDriverBiDi') {
    await page.setViewport(viewport);
    return;
  }
  const context = page.mainFrame().browsingContext;
  await context.setViewport({
    viewport: { width: viewport.width, height: viewport.height },
    devicePixelRatio: viewport.deviceScaleFactor ?? null,
  });
  if (viewport.hasTouch) {
    await context.setTouchOverride(1).catch((error) => {
      if (!/unknown command|unsupported operation/.test(error.message)) throw error;
    });
  }
}

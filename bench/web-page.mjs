#!/usr/bin/env node
// The web page's figures, in headless Chromium: the time from choosing
// the files to the download link, the time to put a file on a disk and
// make its sav file, the page's cold load, the module's size, the peak
// memory of the largest case and what the module keeps after it, and how
// long a list of 5,006 files holds the main thread.  A measurement, not a
// test: it prints the table and exits 0 unless something fails.
//
// Usage: bench/web-page.mjs [--page-dir DIR] [--runs N] [--big-runs N]
//   --page-dir  the built pages (default build/release/web)
//   --runs      timed runs of each small case and of the cold load (10)
//   --big-runs  timed runs of the 100 MB case (5)
// Needs tests/web/node_modules (npm ci --prefix tests/web), Debian's
// chromium, and mtools for the FAT12 session (bench/fat-session).
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import { pathToFileURL } from 'node:url';
import { launch } from '../tests/web/browser.mjs';

const top = resolve(dirname(new URL(import.meta.url).pathname), '..');
const { values: options } = parseArgs({
  options: {
    'page-dir': { type: 'string', default: join(top, 'build/release/web') },
    runs: { type: 'string', default: '10' },
    'big-runs': { type: 'string', default: '5' },
  },
});
const pageDir = resolve(options['page-dir']);
const pageUrl = pathToFileURL(join(pageDir, 'savtools.html')).href;
const runs = Number(options.runs);
const bigRuns = Number(options['big-runs']);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const log = (text) => process.stderr.write(`${text}\n`);

// ---- in the page ----

// Builds the inputs in the page (not timed), then gives both files to the
// inputs as a user's choice does, clicks the button, and times from the
// choice to the link's href; with no button, from the choice to the file
// report drawn.  Runs in the page.
async function timeConversion(spec) {
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  function wholeDisk(records, first) {
    const bytes = new Uint8Array(records * 516);
    const view = new DataView(bytes.buffer);
    let seed = 12345;
    for (let r = 0; r < records; ++r) {
      view.setUint32(r * 516, first + r, true);
      for (let i = 4; i < 516; ++i) {
        seed = (seed * 1103515245 + 12345) >>> 0;
        bytes[r * 516 + i] = seed >>> 24;
      }
    }
    return bytes;
  }
  const make = (input) => {
    if (input.base64 !== undefined) return fromBase64(input.base64);
    if (input.records !== undefined) return wholeDisk(input.records, 0);
    return new Uint8Array(input.zeros);
  };
  const files = spec.files.map((f) => ({ ...f, file: new File([make(f)], f.name) }));
  // The longest animation frame from the choice on (its script, style,
  // layout and paint, where a long task would leave the drawing out): how
  // long the page did not answer.
  const tasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) tasks.push(entry.duration);
  }).observe({ type: 'long-animation-frame' });
  const longest = async () => {
    // The frames that draw what the run left are over, and reported.
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    await new Promise((done) => setTimeout(done, 300));
    return Math.max(0, ...tasks);
  };
  // Watches only the elements that tell the outcome: a watch over the
  // whole page would itself cost time for every cell of the map drawn.
  const until = (elements, test) => new Promise((done) => {
    if (test()) { done(); return; }
    const watch = new MutationObserver(() => { if (test()) { watch.disconnect(); done(); } });
    for (const element of elements) {
      watch.observe(element, { attributes: true, childList: true, characterData: true });
    }
  });
  const fileList = document.querySelector('#files');
  const reportDrawn = () => document.body.dataset.state === 'ready' && fileList.children.length > 0;
  const link = document.querySelector('a#result');
  const message = document.querySelector('#message');
  const start = performance.now();
  for (const { input, file } of files) {
    const list = new DataTransfer();
    list.items.add(file);
    const element = document.querySelector(input);
    element.files = list.files;
    element.dispatchEvent(new Event('change'));
  }
  if (!spec.button) {
    await until([document.body, fileList], reportDrawn);
    const elapsed = performance.now() - start;
    return { elapsed, longest: await longest() };
  }
  const button = document.querySelector(spec.button);
  await until([button], () => !button.disabled);
  button.click();
  await until([link, message], () => link.hasAttribute('href') || message.textContent);
  const elapsed = performance.now() - start;
  if (!link.hasAttribute('href')) throw new Error(document.querySelector('#outcome').textContent);
  await until([document.body], () => document.body.dataset.state === 'ready');
  return { elapsed, longest: await longest() };
}

// A file of SPEC.size bytes put on the disk SPEC.disk (base64), once the
// page has listed the disk (not timed): from the choice in input#put-files
// to the page ready again, with the new sav file offered.  That covers
// reading the file, the FAT12 writer, diff2log's routine, the report of
// the changes, both downloads' Blobs and the list drawn again.  Runs in
// the page.
async function timePut(spec) {
  const until = (elements, test) => new Promise((done) => {
    if (test()) { done(); return; }
    const watch = new MutationObserver(() => { if (test()) { watch.disconnect(); done(); } });
    for (const element of elements) watch.observe(element, { attributes: true });
  });
  const choose = (selector, file) => {
    const list = new DataTransfer();
    list.items.add(file);
    const input = document.querySelector(selector);
    input.files = list.files;
    input.dispatchEvent(new Event('change'));
  };
  const box = document.querySelector('#put-box');
  const ready = () => document.body.dataset.state === 'ready';
  choose('input#dsk-file', new File([Uint8Array.from(atob(spec.disk), (c) => c.charCodeAt(0))], 'disk.dsk'));
  await until([document.body, box], () => ready() && !box.hidden);
  const bytes = new Uint8Array(spec.size);
  let seed = 12345;
  for (let i = 0; i < bytes.length; ++i) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    bytes[i] = seed >>> 24;
  }
  const link = document.querySelector('a#save-sav');
  const start = performance.now();
  choose('input#put-files', new File([bytes], 'program.bin'));
  await until([document.body], ready);
  const elapsed = performance.now() - start;
  if (!link.hasAttribute('href')) throw new Error(document.querySelector('#warnings').textContent);
  return { elapsed, longest: 0 };
}

// The change report in the page's module, timed around the module's own
// calls: the files put in, the report made, its JSON read and parsed.
// Each run starts from an empty module memory.  Runs in the page.
async function timeReport(moduleBase64, savBase64, dskBase64, count) {
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const { instance } = await WebAssembly.instantiate(fromBase64(moduleBase64), {});
  const m = instance.exports;
  if (m._initialize) m._initialize();
  const sav = fromBase64(savBase64);
  const dsk = fromBase64(dskBase64);
  const put = (file, bytes) => {
    const at = m.savtools_create_file(file, bytes.length, bytes.length);
    new Uint8Array(m.memory.buffer, at, bytes.length).set(bytes);
  };
  const times = [];
  for (let i = 0; i < count; ++i) {
    m.savtools_remove_files();
    const start = performance.now();
    put(0, sav);
    put(1, dsk);
    if (m.savtools_report(dsk.length) !== 1) throw new Error('savtools_report ran out of memory');
    const json = new TextDecoder().decode(
      new Uint8Array(m.memory.buffer, m.savtools_report_json(), m.savtools_report_json_length()));
    const report = JSON.parse(json);
    times.push(performance.now() - start);
    if (report.warnings.length !== 0) throw new Error(`a warning on the right disk: ${json}`);
  }
  return times;
}

// ---- the browser ----

// The renderers' peak resident memory (VmHWM), in KiB: the page's process
// among the browser's descendants.
function rendererPeakKiB(browserPid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const descends = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)) if (p === browserPid) return true;
    return false;
  };
  let peak = 0;
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const hwm = /VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (hwm) peak = Math.max(peak, Number(hwm[1]));
    } catch { /* gone */ }
  }
  return peak;
}

// Opens the page in a fresh browser, with nothing cached, and gives the
// time from the navigation's start to the module's being ready.
async function coldLoad() {
  const browser = await launch('chromium');
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      new MutationObserver((_, watch) => {
        if (document.body && document.body.dataset.state === 'ready') {
          window.readyAt = performance.now();
          watch.disconnect();
        }
      }).observe(document, { attributes: true, subtree: true });
    });
    await page.goto(pageUrl);
    await page.waitForSelector('body[data-state="ready"]');
    return await page.evaluate(() => window.readyAt);
  } finally {
    await browser.close();
  }
}

// Each instance of the module that the page makes, with its memory: the
// page makes a fresh one when a run has grown the memory.  Runs in the
// page, before its own scripts.
function watchModules() {
  const Instance = WebAssembly.Instance;
  window.moduleMemories = [];
  WebAssembly.Instance = function (module, imports) {
    const instance = new Instance(module, imports);
    window.moduleMemories.push(instance.exports.memory);
    return instance;
  };
  WebAssembly.Instance.prototype = Instance.prototype;
}

// Times SPEC in a fresh page each run; with PEAK, in a fresh browser each
// run, whose renderer's peak memory is kept too, and the memory of the
// module the page holds once the run is over.
async function timeCase(spec, count, peak, run = timeConversion) {
  const times = [];
  const longest = [];
  const peaks = [];
  const kept = [];
  let browser = null;
  for (let i = 0; i < count; ++i) {
    if (!browser || peak) browser = await launch('chromium');
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(watchModules);
    await page.goto(pageUrl);
    await page.waitForSelector('body[data-state="ready"]');
    const timed = await page.evaluate(run, spec);
    times.push(timed.elapsed);
    longest.push(timed.longest);
    if (peak) {
      peaks.push(rendererPeakKiB(browser.process().pid));
      kept.push(await page.evaluate(() => window.moduleMemories.map((m) => m.buffer.byteLength)));
    }
    await page.close();
    if (peak) { await browser.close(); browser = null; }
  }
  if (browser) await browser.close();
  return { times, longest, peaks, kept };
}

// A 720 KB FAT12 disk with 5,000 empty files in 50 folders and 6 with
// bytes in the root folder: 5,006 rows in the page's list.
function manyFiles(dir) {
  const tree = join(dir, 'many');
  for (let d = 0; d < 50; ++d) {
    const folder = join(tree, `D${String(d).padStart(2, '0')}`);
    mkdirSync(folder, { recursive: true });
    for (let f = 0; f < 100; ++f) writeFileSync(join(folder, `F${String(f).padStart(3, '0')}.TXT`), '');
  }
  for (let r = 1; r <= 6; ++r) writeFileSync(join(tree, `R${r}.TXT`), `${r}\n`.repeat(300 * r));
  const image = join(dir, 'many.dsk');
  const quiet = { stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, MTOOLS_SKIP_CHECK: '1' } };
  execFileSync('mformat', ['-C', '-f', '720', '-i', image, '::'], quiet);
  execFileSync('mcopy', ['-s', '-i', image, ...readdirSync(tree), '::'], { ...quiet, cwd: tree });
  return readFileSync(image);
}

// ---- the cases ----

const work = mkdtempSync(join(tmpdir(), 'savtools-web-bench-'));
try {
  log('making the FAT12 session (bench/fat-session)');
  execFileSync(join(top, 'bench/fat-session'), [work], { stdio: ['ignore', 'ignore', 'inherit'] });
  const session = readFileSync(join(work, 'session.sav'));
  const start = readFileSync(join(work, 'start.dsk'));
  const final = readFileSync(join(work, 'final.dsk'));
  const BIG = 200000;
  const many = manyFiles(work);

  const cases = [
    { name: 'log2img, 720 KB whole-disk sav (1,440 records)', count: runs, spec: {
      button: 'button#apply', files: [
        { input: 'input#sav-file', name: 'disk.sav', records: 1440 },
        { input: 'input#dsk-file', name: 'disk.dsk', zeros: 737280 }] } },
    { name: `log2img, FAT12 session sav (${session.length / 516} records)`, count: runs, spec: {
      button: 'button#apply', files: [
        { input: 'input#sav-file', name: 'session.sav', base64: session.toString('base64') },
        { input: 'input#dsk-file', name: 'start.dsk', base64: start.toString('base64') }] } },
    { name: `file report, FAT12 session sav (${session.length / 516} records) on its disk`, count: runs, spec: {
      button: null, files: [
        { input: 'input#sav-file', name: 'session.sav', base64: session.toString('base64') },
        { input: 'input#dsk-file', name: 'start.dsk', base64: start.toString('base64') }] } },
    { name: 'file report, 5,006 files in 50 folders, image alone', count: runs, list: true, spec: {
      button: null, files: [
        { input: 'input#dsk-file', name: 'many.dsk', base64: many.toString('base64') }] } },
    { name: 'put a 100 KB file on a 720 KB disk (the session\'s final.dsk), sav file made', count: runs,
      run: timePut, spec: { disk: final.toString('base64'), size: 100 * 1024 } },
    { name: 'img2log, 720 KB image', count: runs, spec: {
      button: 'button#capture', files: [
        { input: 'input#dsk-file', name: 'disk.dsk', zeros: 737280 }] } },
    { name: `log2img, ${(BIG * 516 / 1e6).toFixed(1)} MB sav (${BIG.toLocaleString('en')} records)`,
      count: bigRuns, peak: true, spec: {
        button: 'button#apply', files: [
          { input: 'input#sav-file', name: 'big.sav', records: BIG },
          { input: 'input#dsk-file', name: 'disk.dsk', zeros: 737280 }] } },
  ];

  const rows = [];
  let peakRow = null;
  let keptRow = null;
  let listRow = null;
  {
    log(`timing: the change report in the module, ${runs * 10} runs of each case`);
    const browser = await launch('chromium');
    try {
      const page = await browser.newPage();
      await page.goto(pageUrl);
      await page.waitForSelector('body[data-state="ready"]');
      const module = readFileSync(join(pageDir, 'savtools.wasm')).toString('base64');
      // The whole-disk sav file of the session's final disk, as img2log makes it.
      const whole = Buffer.alloc(1440 * 516);
      for (let s = 0; s < 1440; ++s) {
        whole.writeUInt32LE(s, s * 516);
        final.copy(whole, s * 516 + 4, s * 512, s * 512 + 512);
      }
      for (const [name, sav, dsk] of [
        [`report (module), FAT12 session sav (${session.length / 516} records) on its disk`, session, start],
        ['report (module), 720 KB whole-disk sav (1,440 records) on the disk', whole, start]]) {
        const times = await page.evaluate(timeReport, module, sav.toString('base64'),
                                          dsk.toString('base64'), runs * 10);
        rows.push([name, median(times), Math.min(...times), Math.max(...times), runs * 10]);
      }
    } finally {
      await browser.close();
    }
  }
  for (const c of cases) {
    log(`timing: ${c.name}, ${c.count} runs`);
    const { times, longest, peaks, kept } = await timeCase(c.spec, c.count, c.peak, c.run);
    rows.push([c.name, median(times), Math.min(...times), Math.max(...times), c.count]);
    if (c.peak) {
      peakRow = [c.name, Math.max(...peaks)];
      // The module's memory during the run (its largest instance) and after it (the last).
      keptRow = [c.name, Math.max(...kept.flat()), Math.max(...kept.map((sizes) => sizes.at(-1)))];
    }
    if (c.list) listRow = [c.name, median(longest), Math.min(...longest), Math.max(...longest), c.count];
  }
  log(`cold loads: ${runs}`);
  const loads = [];
  for (let i = 0; i < runs; ++i) loads.push(await coldLoad());

  const wasm = readFileSync(join(pageDir, 'savtools.wasm'));
  const html = readFileSync(join(pageDir, 'savtools.html'));
  const ms = (v) => v.toFixed(1);
  const out = [];
  out.push(`Chromium ${execFileSync('/usr/bin/chromium', ['--version']).toString().trim()}, headless; ` +
           'times are from choosing the files to the download link (for the file put on a disk, from ' +
           'choosing it to the page ready again), in ms.');
  out.push('');
  out.push('| case | median | min | max | runs | target |');
  out.push('| --- | ---: | ---: | ---: | ---: | --- |');
  for (const [name, med, min, max, count] of rows) {
    const targeted = ['log2img, 720 KB', 'report', 'file report, FAT12', 'put a 100 KB']
      .some((p) => name.startsWith(p));
    const target = targeted ? `< 50 (${med < 50 ? 'met' : 'missed'})` : '-';
    out.push(`| ${name} | ${ms(med)} | ${ms(min)} | ${ms(max)} | ${count} | ${target} |`);
  }
  const load = median(loads);
  out.push(`| cold load of savtools.html (fresh browser and profile), to the module ready | ` +
           `${ms(load)} | ${ms(Math.min(...loads))} | ${ms(Math.max(...loads))} | ${runs} | ` +
           `< 1000 (${load < 1000 ? 'met' : 'missed'}) |`);
  out.push('');
  out.push('| size | bytes | gzip -9 |');
  out.push('| --- | ---: | ---: |');
  out.push(`| savtools.wasm (the module) | ${wasm.length} | ${gzipSync(wasm, { level: 9 }).length} |`);
  out.push(`| savtools.html (single-file page) | ${html.length} | ${gzipSync(html, { level: 9 }).length} |`);
  out.push('');
  out.push('| main thread held at once (longest animation frame, from the choice to the list painted) | median | min | max | runs |');
  out.push('| --- | ---: | ---: | ---: | ---: |');
  out.push(`| ${listRow[0]} | ${ms(listRow[1])} | ${ms(listRow[2])} | ${ms(listRow[3])} | ${listRow[4]} |`);
  out.push('');
  out.push(`Peak resident memory of the page's renderer process, ${peakRow[0]}: ` +
           `${peakRow[1]} KiB (${(peakRow[1] / 1024).toFixed(0)} MiB).`);
  const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);
  if (Number.isFinite(keptRow[1]) && Number.isFinite(keptRow[2])) {
    out.push(`The module's memory, ${keptRow[0]}: ${mib(keptRow[1])} MiB during the run, ` +
             `${mib(keptRow[2])} MiB kept once it is over.`);
  } else {
    out.push('The module\'s memory: not seen (the page made no instance through WebAssembly.Instance).');
  }
  process.stdout.write(`${out.join('\n')}\n`);
} finally {
  rmSync(work, { recursive: true, force: true });
}

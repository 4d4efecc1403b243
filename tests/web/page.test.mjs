// The web page in a real browser (SAVTOOLS_BROWSER: chromium or firefox),
// as a user has it: the single-file page opened from a file:// address,
// and the split page from a web server.  The page runs the conversions'
// case tables, the very rows that the programs and the routines over
// memory run, and must give each row's bytes and message; every other
// conversion is compared byte for byte, with its message, against the
// native programs run on the same inputs.
//
// Environment: SAVTOOLS_BROWSER, SAVTOOLS_PAGE (the single-file page),
// SAVTOOLS_SITE (the split page's folder), SAVTOOLS_CASES (the case
// tables as files: tests/web/case_files.cpp), LOG2IMG, IMG2LOG and SAVINFO
// (the native programs, with SAVTOOLS_RUNNER words before them if set), and
// SAVTOOLS_SCREENSHOTS (where the map's pictures go).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch, openPage, serve } from './browser.mjs';

const env = process.env;
const browserName = env.SAVTOOLS_BROWSER;
const pageUrl = pathToFileURL(env.SAVTOOLS_PAGE).href;
const runner = (env.SAVTOOLS_RUNNER || '').split(';').filter(Boolean);

const SECTOR = 512;
const SECTORS = 1440;
const DISK = SECTORS * SECTOR;

// ---- inputs, built here ----

// Bytes that differ in every sector and in every pass (SEED).
function pattern(length, seed) {
  const bytes = Buffer.alloc(length);
  for (let i = 0; i < length; ++i) bytes[i] = (i * 7 + Math.floor(i / SECTOR) * 13 + seed) & 0xff;
  return bytes;
}

function record(sector, seed) {
  const header = Buffer.alloc(4);
  header.writeUInt32LE(sector);
  return Buffer.concat([header, pattern(SECTOR, seed)]);
}

const records = (sectors) => Buffer.concat(sectors.map((s, i) => record(s, i + 1)));

// The counts that the map must draw, from the records as built.
function countsOf(sav) {
  const counts = new Array(SECTORS).fill(0);
  for (let at = 0; at + 516 <= sav.length; at += 516) {
    const sector = sav.readUInt32LE(at);
    if (sector < SECTORS) ++counts[sector];
  }
  return counts;
}

// ---- the case tables, as savtools_case_files wrote them ----

const caseTables = JSON.parse(readFileSync(join(env.SAVTOOLS_CASES, 'index.json'), 'utf8'));
const caseFile = (path) => readFileSync(join(env.SAVTOOLS_CASES, path));

// ---- the native programs ----

const scratch = mkdtempSync(join(tmpdir(), 'savtools-web-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// Runs PROGRAM on copies of the inputs; gives its status, its stderr and
// the bytes of its output file (null when it made none).
function native(program, input, output, inputName, outputName) {
  const dir = mkdtempSync(join(scratch, 'native-'));
  const inPath = join(dir, inputName);
  const outPath = join(dir, outputName);
  writeFileSync(inPath, input);
  if (output) writeFileSync(outPath, output);
  const command = [...runner, program, inPath, outPath];
  const run = spawnSync(command[0], command.slice(1), { encoding: 'buffer' });
  let bytes = null;
  try { bytes = readFileSync(outPath); } catch { /* none made */ }
  return { status: run.status, stderr: run.stderr.toString(), stdout: run.stdout.length, bytes };
}

// ---- the page ----

// Gives the page its files: picked in the file inputs, or dropped on it.
async function giveFiles(page, files, how) {
  const dir = mkdtempSync(join(scratch, 'given-'));
  if (how === 'pick') {
    for (const { name, bytes, input } of files) {
      const path = join(dir, name);
      writeFileSync(path, bytes);
      const element = await page.$(input);
      await element.uploadFile(path);
      await page.waitForSelector('body[data-state="ready"]');
    }
    return;
  }
  await page.evaluate((dropped) => {
    const list = new DataTransfer();
    for (const { name, base64 } of dropped) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      list.items.add(new File([bytes], name));
    }
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: list, bubbles: true, cancelable: true }));
  }, files.map(({ name, bytes }) => ({ name, base64: bytes.toString('base64') })));
  await page.waitForSelector('body[data-state="ready"]');
}

// Clicks BUTTON and gives what the page then shows and offers.
async function convert(page, button) {
  await page.waitForSelector(`${button}:not([disabled])`);
  await page.click(button);
  await page.waitForSelector('body[data-state="ready"]');
  return page.evaluate(async () => {
    const link = document.querySelector('a#result');
    const shown = {
      message: document.querySelector('#message').textContent,
      explanation: document.querySelector('#explanation').textContent,
      href: link.getAttribute('href'),
      download: link.getAttribute('download'),
      base64: null,
    };
    if (shown.href) {
      const bytes = new Uint8Array(await (await fetch(shown.href)).arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) {
        binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      }
      shown.base64 = btoa(binary);
    }
    return shown;
  });
}

// What the page shows must be what the conversion does (its STATUS and
// MESSAGE, the one line without its newline): on success no message and
// BYTES offered under NAME; on failure the message, a word of explanation
// and nothing offered.
function assertOutcome(shown, { status, message }, bytes, name) {
  assert.equal(shown.message, message);
  if (status === 0) {
    assert.equal(shown.download, name);
    assert.ok(Buffer.from(shown.base64, 'base64').equals(bytes), 'bytes differ');
  } else {
    assert.equal(shown.href, null, 'a failed conversion offers a download');
    assert.notEqual(shown.explanation, '');
  }
}

// What the page did must be what the program did.
function assertSameAsProgram(shown, program, name) {
  assert.equal(program.stdout, 0, 'the program wrote to stdout');
  const message = program.stderr.replace(/\n$/, '');
  assert.equal(program.stderr, program.status === 0 ? '' : `${message}\n`, 'the program\'s stderr');
  assertOutcome(shown, { status: program.status, message }, program.bytes, name);
}

let browser;
const requests = [];
before(async () => { browser = await launch(browserName); });
after(async () => { if (browser) await browser.close(); });

async function freshPage(url = pageUrl, viewport) {
  return openPage(browser, url, viewport, (request) => requests.push(request));
}

const disk = pattern(DISK, 0);
const pictures = env.SAVTOOLS_SCREENSHOTS;

// Picks SAV and DSK in a fresh page and applies the one to the other.
async function applyInPage(sav, dsk) {
  const page = await freshPage();
  await giveFiles(page, [
    { name: 'in.sav', bytes: sav, input: 'input#sav-file' },
    { name: 'disk.dsk', bytes: dsk, input: 'input#dsk-file' },
  ], 'pick');
  const shown = await convert(page, 'button#apply');
  await page.close();
  return shown;
}

describe(`log2img in ${browserName}, files picked`, () => {
  for (const row of caseTables.log2img) {
    test(row.name, async () => {
      const shown = await applyInPage(caseFile(row.sav), caseFile(row.image));
      assertOutcome(shown, row, caseFile(row.image_after), 'disk (merged).dsk');
    });
  }

  // The page's own row, beside the case table, whose rows all start from
  // one image: an empty image file, for which the page hands the module
  // no bytes and sizes the result from the records alone.
  test('an empty image', async () => {
    const sav = records([0, 2]);
    const program = native(env.LOG2IMG, sav, Buffer.alloc(0), 'in.sav', 'disk.dsk');
    assertSameAsProgram(await applyInPage(sav, Buffer.alloc(0)), program, 'disk (merged).dsk');
  });
});

describe(`a result too large for the page in ${browserName}`, () => {
  // Chromium cancels the download of a result of about 600 MB and more,
  // and the module's memory is 32-bit: both are left to the programs.
  for (const [sector, length] of [[4194304, '2,147,484,160'], [1000000, '512,000,512']]) {
    test(`sector ${sector} is refused in words before any work, pointing to the programs`, async () => {
      const page = await freshPage();
      await giveFiles(page, [{ name: 'far.sav', bytes: records([1, sector]) },
                             { name: 'disk.dsk', bytes: disk }], 'drop');
      const shown = await convert(page, 'button#apply');
      assert.equal(shown.message, '', 'no message of a program: none ran');
      assert.equal(shown.href, null);
      assert.match(shown.explanation, new RegExp(`sector ${sector.toLocaleString('en')} would make ` +
                                                 `the image ${length} bytes long.*log2img program`));
      await page.close();
    });
  }

  test('an image too large already is said to be so itself', async () => {
    const dir = mkdtempSync(join(scratch, 'large-'));
    const image = join(dir, 'big.dsk');
    writeFileSync(image, '');
    truncateSync(image, 3 * 2 ** 30);
    const page = await freshPage();
    await giveFiles(page, [{ name: 'in.sav', bytes: records([1439]), input: 'input#sav-file' }], 'pick');
    await (await page.$('input#dsk-file')).uploadFile(image);
    await page.waitForSelector('body[data-state="ready"]');
    const shown = await convert(page, 'button#apply');
    assert.equal(shown.href, null);
    assert.match(shown.explanation, /^The image itself is 3,221,225,472 bytes long\..*log2img program/);
    await page.close();
  });
});

describe(`a browser that reads less than a file holds, in ${browserName}`, () => {
  test('is caught and said in words; nothing is drawn or applied', async () => {
    const page = await freshPage();
    // As Firefox does past 4 GiB: the right size, too few bytes.
    await page.evaluate(() => {
      const read = Blob.prototype.arrayBuffer;
      Blob.prototype.arrayBuffer = function () { return read.call(this.slice(0, 516)); };
    });
    await giveFiles(page, [{ name: 'short.sav', bytes: records([1, 2, 3]), input: 'input#sav-file' },
                           { name: 'disk.dsk', bytes: disk, input: 'input#dsk-file' }], 'pick');
    const shown = await page.evaluate(() => ({
      explanation: document.querySelector('#sav-note').textContent,
      counts: document.querySelector('#sector-map').dataset.counts,
      apply: document.querySelector('button#apply').disabled,
    }));
    assert.match(shown.explanation, /gave 516 bytes of short\.sav, where 1,548 bytes were to be read/);
    assert.deepEqual([shown.counts, shown.apply], ['', true]);
    await page.close();
  });
});

describe(`img2log in ${browserName}, files picked`, () => {
  for (const row of caseTables.img2log) {
    test(row.name, async () => {
      const page = await freshPage();
      await giveFiles(page, [{ name: 'game.dsk', bytes: caseFile(row.image), input: 'input#dsk-file' }],
                      'pick');
      assertOutcome(await convert(page, 'button#capture'), row, caseFile(row.sav), 'game.sav');
      await page.close();
    });
  }
});

describe(`files dropped on the page in ${browserName}`, () => {
  test('a .sav name goes to the sav file, any other to the image', async () => {
    const sav = records([10, 1500, 10]);
    const program = native(env.LOG2IMG, sav, disk, 'LOG.SAV', 'disk.img');
    const page = await freshPage();
    await giveFiles(page, [{ name: 'LOG.SAV', bytes: sav }, { name: 'disk.img', bytes: disk }], 'drop');
    const chosen = await page.evaluate(() => [
      document.querySelector('#sav-file').files[0].name,
      document.querySelector('#dsk-file').files[0].name,
    ]);
    assert.deepEqual(chosen, ['LOG.SAV', 'disk.img']);
    assertSameAsProgram(await convert(page, 'button#apply'), program, 'disk (merged).img');
    const captured = native(env.IMG2LOG, disk, null, 'disk.img', 'disk.sav');
    assertSameAsProgram(await convert(page, 'button#capture'), captured, 'disk.sav');
    await page.close();
  });
});

// Sets files into the inputs from inside the page, in one task: after a
// click in STEPS, the choices that follow it land while the work the
// click started is still under way.
async function inOneTask(page, steps) {
  await page.evaluate((given) => {
    for (const step of given) {
      if (step.click) {
        document.querySelector(step.click).click();
        continue;
      }
      const input = document.querySelector(step.input);
      const list = new DataTransfer();
      list.items.add(new File([Uint8Array.from(atob(step.base64), (c) => c.charCodeAt(0))], step.name));
      input.files = list.files;
      input.dispatchEvent(new Event('change'));
    }
  }, steps.map((s) => (s.bytes ? { ...s, bytes: undefined, base64: s.bytes.toString('base64') } : s)));
  await page.waitForSelector('body[data-state="ready"]');
}

describe(`the files the inputs show, whatever finishes first, in ${browserName}`, () => {
  // A big sav file takes longer to read than a small one chosen after it.
  const big = records(new Array(10000).fill(7));
  const small = records([9]);
  const program = native(env.LOG2IMG, small, disk, 'small.sav', 'game.dsk');
  const drawnSectors = (page) => page.$eval('#sector-map', (map) =>
    map.dataset.counts.split(',').flatMap((n, sector) => (n === '0' ? [] : [sector])));

  test('two sav files in one drop: the last one is applied', async () => {
    const page = await freshPage();
    await giveFiles(page, [{ name: 'game.dsk', bytes: disk, input: 'input#dsk-file' }], 'pick');
    await giveFiles(page, [{ name: 'big.sav', bytes: big }, { name: 'small.sav', bytes: small }], 'drop');
    assert.equal(await page.$eval('#sav-file', (i) => i.files[0].name), 'small.sav');
    assert.deepEqual(await drawnSectors(page), [9]);
    assertSameAsProgram(await convert(page, 'button#apply'), program, 'game (merged).dsk');
    await page.close();
  });

  test('a big sav file, then at once a small one', async () => {
    const page = await freshPage();
    await giveFiles(page, [{ name: 'game.dsk', bytes: disk, input: 'input#dsk-file' }], 'pick');
    await inOneTask(page, [{ input: '#sav-file', name: 'big.sav', bytes: big },
                           { input: '#sav-file', name: 'small.sav', bytes: small }]);
    assert.deepEqual(await drawnSectors(page), [9]);
    assertSameAsProgram(await convert(page, 'button#apply'), program, 'game (merged).dsk');
    await page.close();
  });

  test('a sav file chosen while a capture runs', async () => {
    const page = await freshPage();
    await giveFiles(page, [{ name: 'game.dsk', bytes: disk, input: 'input#dsk-file' }], 'pick');
    await inOneTask(page, [{ click: 'button#capture' }, { input: '#sav-file', name: 'small.sav', bytes: small }]);
    assert.equal(await page.$eval('a#result', (a) => a.getAttribute('href')), null,
                 'the capture of before the choice is still offered');
    assert.deepEqual(await drawnSectors(page), [9]);
    assertSameAsProgram(await convert(page, 'button#apply'), program, 'game (merged).dsk');
    await page.close();
  });

  test('a sav file chosen while an apply runs', async () => {
    const page = await freshPage();
    await giveFiles(page, [{ name: 'big.sav', bytes: big, input: 'input#sav-file' },
                           { name: 'game.dsk', bytes: disk, input: 'input#dsk-file' }], 'pick');
    await inOneTask(page, [{ click: 'button#apply' }, { input: '#sav-file', name: 'small.sav', bytes: small }]);
    const shown = await page.evaluate(() => [document.querySelector('#message').textContent,
      document.querySelector('#explanation').textContent, document.querySelector('a#result').getAttribute('href')]);
    assert.deepEqual(shown, ['', '', null], 'the apply of before the choice still shows');
    assertSameAsProgram(await convert(page, 'button#apply'), program, 'game (merged).dsk');
    await page.close();
  });
});

describe(`the page from a web server in ${browserName}`, () => {
  test('the split page fetches its module, whatever the MIME type', async () => {
    const server = await serve(env.SAVTOOLS_SITE);
    try {
      const sav = records([1, 2, 3]);
      const program = native(env.LOG2IMG, sav, disk, 'in.sav', 'disk.dsk');
      const page = await freshPage(server.url);
      await giveFiles(page, [{ name: 'in.sav', bytes: sav }, { name: 'disk.dsk', bytes: disk }], 'drop');
      assertSameAsProgram(await convert(page, 'button#apply'), program, 'disk (merged).dsk');
      const own = requests.filter((url) => url.startsWith(server.url)).map((url) => url.slice(server.url.length));
      assert.deepEqual([...new Set(own)].sort(), ['', 'savtools.js', 'savtools.wasm']);
      await page.close();
    } finally {
      server.close();
    }
  });
});

describe(`the split page opened from a folder in ${browserName}`, () => {
  // Chromium lets no file:// page fetch its neighbours; Firefox does.
  test('works, or says to open the single-file page', async () => {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(join(env.SAVTOOLS_SITE, 'index.html')).href);
    await page.waitForSelector('body[data-state="ready"], body[data-state="failed"]');
    const [state, explanation] = await page.evaluate(
      () => [document.body.dataset.state, document.querySelector('#explanation').textContent]);
    if (state === 'failed') assert.match(explanation, /use savtools\.html, the single-file page/);
    await page.close();
  });
});

describe(`the sector map in ${browserName}`, () => {
  // Sectors written 0, 1, 2 and 3+ times, some past the disk.
  const sectors = [0, 1, 1, 17, 17, 17, 18, 719, 1439, 1439, 1440, 5000, 17, 700];
  const sav = records(sectors);
  const expected = countsOf(sav);
  const distinct = new Set(sectors).size;

  for (const [view, viewport] of [
    ['desktop', { width: 1280, height: 900 }],
    ['phone', { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }],
  ]) {
    test(`counts drawn and the picture on a ${view}`, async () => {
      const page = await freshPage(pageUrl, viewport);
      await giveFiles(page, [{ name: 'session.sav', bytes: sav, input: 'input#sav-file' }], 'pick');
      const drawn = await page.$eval('#sector-map', (map) => map.dataset.counts);
      assert.deepEqual(drawn.split(',').map(Number), expected);
      const summary = await page.$eval('#summary', (p) => p.textContent);
      assert.ok(summary.startsWith(`14 records write ${distinct} distinct sectors. ` +
                                   '2 records fall past sector 1439'), summary);
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the ${view}'s screen`);
      if (pictures) {
        // With the outcome of a conversion shown above the map.
        await giveFiles(page, [{ name: 'disk.dsk', bytes: disk, input: 'input#dsk-file' }], 'pick');
        await convert(page, 'button#apply');
        mkdirSync(pictures, { recursive: true });
        await page.screenshot({ path: join(pictures, `${browserName}-${view}.png`), fullPage: true });
      }
      await page.close();
    });
  }

  // 200% zoom of a 1280 px window is a 640 px wide page in CSS pixels.
  test('no sideways scrolling at 200% zoom or 320 px', async () => {
    for (const width of [640, 320]) {
      const page = await freshPage(pageUrl, { width, height: 800 });
      await giveFiles(page, [{ name: 'session.sav', bytes: sav, input: 'input#sav-file' }], 'pick');
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than ${width} px`);
      await page.close();
    }
  });

  test('by keyboard alone: every control has a name, the map tells each sector', async () => {
    const page = await freshPage();
    await giveFiles(page, [{ name: 'session.sav', bytes: sav, input: 'input#sav-file' }], 'pick');
    const unnamed = await page.evaluate(() => [...document.querySelectorAll('input, button')]
      .filter((c) => (c.labels ? c.labels.length === 0 : true) && !c.textContent.trim())
      .map((c) => c.id));
    assert.deepEqual(unnamed, []);
    // Tab to the map: the inputs, the one enabled button, then the map.
    const stops = [];
    for (let i = 0; i < 8 && !stops.includes('sector 0'); ++i) {
      await page.keyboard.press('Tab');
      stops.push(await page.evaluate(() => {
        const e = document.activeElement;
        return e.dataset.sector !== undefined ? `sector ${e.dataset.sector}` : e.id;
      }));
    }
    assert.deepEqual(stops.filter((s) => s !== ''), ['sav-file', 'dsk-file', 'sector 0']);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    const detail = await page.$eval('#sector-detail', (p) => p.textContent);
    assert.equal(detail, 'Sector 19: track 1, side 0, sector 2; not written');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await page.$eval('#sector-detail', (p) => p.textContent),
                 'Sector 18: track 1, side 0, sector 1; written by 1 record');
    await page.close();
  });
});

// ---- what a sav file does to the disk's files ----

const hasMtools = spawnSync('mformat', ['--version']).status === 0;

// Runs an mtools command on IMAGE; the files it copies come from DIR.
function mtools(dir, command, ...args) {
  const run = spawnSync(command, args, { cwd: dir, env: { ...env, MTOOLS_SKIP_CHECK: '1' } });
  assert.equal(run.status, 0, `${command} ${args.join(' ')}: ${run.stderr}`);
}

// A FAT12 disk with files and a folder; a session on a copy of it that
// adds a file, rewrites one, deletes one and adds one inside the folder;
// and another disk, whose files lie elsewhere.
function makeDisks() {
  const dir = mkdtempSync(join(scratch, 'fat-'));
  const put = (name, text) => writeFileSync(join(dir, name), text);
  const lines = (n) => Array.from({ length: n }, (_, i) => `${i + 1}\n`).join('');
  put('README.TXT', 'hello\n');
  put('OLD.TXT', 'old\n');
  put('HISCORE.TXT', '100\n');
  put('SLOT1.DAT', 'slot1\n');
  mtools(dir, 'mformat', '-C', '-f', '720', '-i', 'base.dsk', '::');
  mtools(dir, 'mcopy', '-i', 'base.dsk', 'README.TXT', 'OLD.TXT', 'HISCORE.TXT', '::');
  mtools(dir, 'mmd', '-i', 'base.dsk', '::SAVES');
  mtools(dir, 'mcopy', '-i', 'base.dsk', 'SLOT1.DAT', '::SAVES');
  writeFileSync(join(dir, 'session.dsk'), readFileSync(join(dir, 'base.dsk')));
  put('NEW.TXT', 'new\n');
  put('HISCORE.TXT', lines(500));
  mtools(dir, 'mcopy', '-i', 'session.dsk', 'NEW.TXT', '::');
  mtools(dir, 'mcopy', '-o', '-i', 'session.dsk', 'HISCORE.TXT', '::');
  mtools(dir, 'mdel', '-i', 'session.dsk', '::OLD.TXT');
  mtools(dir, 'mcopy', '-i', 'session.dsk', 'SLOT1.DAT', '::SAVES/SLOT2.DAT');
  put('OTHER.BIN', pattern(5000, 3));
  mtools(dir, 'mformat', '-C', '-f', '720', '-i', 'other.dsk', '::');
  mtools(dir, 'mcopy', '-i', 'other.dsk', 'OTHER.BIN', '::');
  const read = (name) => readFileSync(join(dir, name));
  return { base: read('base.dsk'), session: read('session.dsk'), other: read('other.dsk'),
           hiscore: Buffer.from(lines(500)) };
}

// The sav file of a session: the sectors that differ, in order.
function savOfChanges(before, after) {
  const changed = [];
  for (let s = 0; s < SECTORS; ++s) {
    const at = s * SECTOR;
    if (!before.subarray(at, at + SECTOR).equals(after.subarray(at, at + SECTOR))) changed.push(s);
  }
  return Buffer.concat(changed.map((s) => {
    const header = Buffer.alloc(4);
    header.writeUInt32LE(s);
    return Buffer.concat([header, after.subarray(s * SECTOR, (s + 1) * SECTOR)]);
  }));
}

// What savinfo says: its name-status lines and the kinds of its warnings.
function savinfo(sav, dsk) {
  if (!env.SAVINFO) return null;
  const dir = mkdtempSync(join(scratch, 'savinfo-'));
  writeFileSync(join(dir, 'in.sav'), sav);
  writeFileSync(join(dir, 'in.dsk'), dsk);
  const command = [...runner, env.SAVINFO, join(dir, 'in.sav'), join(dir, 'in.dsk')];
  const run = spawnSync(command[0], command.slice(1), { encoding: 'utf8' });
  return {
    changes: run.stdout.split('\n').filter(Boolean),
    warnings: run.stderr.split('\n').flatMap((line) => line.match(/^warning: ([a-z-]+): /)?.[1] ?? []),
  };
}

async function reportShown(page) {
  return page.evaluate(() => ({
    files: [...document.querySelector('#files').children].map((e) => [e.dataset.file, e.dataset.change]),
    warnings: [...document.querySelector('#warnings').children].map((e) => e.dataset.warning),
    note: document.querySelector('#files-note').textContent,
  }));
}

const LETTERS = { added: 'A', changed: 'M', deleted: 'D' };
const nameStatus = (files) => files.filter(([, c]) => c !== 'same').map(([p, c]) => `${LETTERS[c]}\t${p}`);

describe(`what a sav file does to the disk's files, in ${browserName}`, { skip: !hasMtools && 'no mtools' }, () => {
  const disks = hasMtools ? makeDisks() : null;
  const sav = disks && savOfChanges(disks.base, disks.session);
  const whole = disks && native(env.IMG2LOG, disks.session, null, 'session.dsk', 'whole.sav').bytes;
  const session = ['A\tNEW.TXT', 'A\tSAVES/SLOT2.DAT', 'M\tHISCORE.TXT', 'D\tOLD.TXT'];
  const everyFile = ['A\tHISCORE.TXT', 'A\tNEW.TXT', 'A\tREADME.TXT', 'A\tSAVES/SLOT1.DAT', 'A\tSAVES/SLOT2.DAT'];
  const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const cases = disks && [
    { name: 'the right disk', sav, dsk: disks.base, changes: session, warnings: [], picture: 'right-disk' },
    { name: 'a blank image', sav, dsk: Buffer.alloc(DISK), changes: everyFile, warnings: ['blank-image'],
      picture: 'blank-image' },
    { name: 'another disk', sav, dsk: disks.other, warnings: ['other-disk'] },
    { name: 'a whole-disk sav file from img2log', sav: whole, dsk: disks.base, changes: session, warnings: [] },
    { name: 'a disk with no file system', sav: records([3, 9]), dsk: disk, changes: [], warnings: [],
      note: /^The disk holds no FAT12 file system/ },
    { name: 'the swapped pair', sav: disks.base, dsk: sav, changes: [], warnings: ['swapped'],
      picture: 'swapped' },
  ];

  for (const c of cases || []) {
    test(`${c.name}: as savinfo says, before any apply`, async () => {
      // Where savinfo was not built, the table says what it would.
      const expected = savinfo(c.sav, c.dsk) ?? { changes: c.changes, warnings: c.warnings };
      if (c.changes) assert.deepEqual(expected.changes, c.changes, 'savinfo');
      assert.deepEqual(expected.warnings, c.warnings, 'savinfo');
      for (const [view, viewport] of [['desktop', undefined], ['phone', phone]]) {
        const page = await freshPage(pageUrl, viewport);
        await giveFiles(page, [{ name: 'game.sav', bytes: c.sav, input: 'input#sav-file' },
                               { name: 'game.dsk', bytes: c.dsk, input: 'input#dsk-file' }], 'pick');
        const shown = await reportShown(page);
        if (expected.changes) assert.deepEqual(nameStatus(shown.files), expected.changes);
        assert.deepEqual(shown.warnings, expected.warnings);
        if (c.note) assert.match(shown.note, c.note);
        if (pictures && c.picture) {
          // A phone's page down to the file list, where the map begins.
          const clip = view === 'phone' ? { x: 0, y: 0, width: 390, height: 1700 } : undefined;
          await page.screenshot({ path: join(pictures, `${browserName}-${c.picture}-${view}.png`),
                                  fullPage: !clip, clip });
        }
        await page.close();
        if (!c.picture) break;
      }
    });
  }

  test('selecting a file lights its sectors; each file of the merged disk saves on its own', async () => {
    const page = await freshPage();
    await giveFiles(page, [{ name: 'game.sav', bytes: sav, input: 'input#sav-file' },
                           { name: 'game.dsk', bytes: disks.base, input: 'input#dsk-file' }], 'pick');
    await page.click('#files li[data-file="HISCORE.TXT"] .file-pick');
    const lit = await page.$$eval('#sector-map .lit', (cells) => cells.map((c) => Number(c.dataset.sector)));
    assert.equal(lit.length, Math.ceil(disks.hiscore.length / SECTOR));
    const held = Buffer.concat(lit.map((s) => disks.session.subarray(s * SECTOR, (s + 1) * SECTOR)));
    assert.ok(held.subarray(0, disks.hiscore.length).equals(disks.hiscore), 'the lit sectors hold another file');
    if (pictures) await page.screenshot({ path: join(pictures, `${browserName}-file-lit.png`) });
    // A download is caught where the page starts it.
    await page.evaluate(() => {
      window.saved = [];
      HTMLAnchorElement.prototype.click = function () { window.saved.push([this.download, this.href]); };
    });
    for (const [path, bytes] of [['HISCORE.TXT', disks.hiscore], ['SAVES/SLOT2.DAT', Buffer.from('slot1\n')]]) {
      await page.click(`#files li[data-file="${path}"] .file-save`);
      await page.waitForSelector('body[data-state="ready"]');
      const [name, base64] = await page.evaluate(async () => {
        const [download, href] = window.saved.pop();
        const got = new Uint8Array(await (await fetch(href)).arrayBuffer());
        return [download, btoa(String.fromCharCode(...got))];
      });
      assert.equal(name, path.split('/').pop());
      assert.ok(Buffer.from(base64, 'base64').equals(bytes), `${path} differs`);
    }
    assert.equal(await page.$('#files li[data-file="OLD.TXT"] .file-save'), null, 'a deleted file offered');
    await page.close();
  });

  test('the swapped pair: one button swaps the two files', async () => {
    const page = await freshPage();
    await giveFiles(page, [{ name: 'game.dsk', bytes: disks.base, input: 'input#sav-file' },
                           { name: 'game.sav', bytes: sav, input: 'input#dsk-file' }], 'pick');
    await page.click('#warnings li[data-warning="swapped"] button');
    await page.waitForSelector('body[data-state="ready"]');
    const shown = await reportShown(page);
    assert.deepEqual(shown.warnings, []);
    assert.deepEqual(nameStatus(shown.files), session);
    const program = native(env.LOG2IMG, sav, disks.base, 'game.sav', 'game.dsk');
    assertSameAsProgram(await convert(page, 'button#apply'), program, 'game (merged).dsk');
    await page.close();
  });

  // A .zip or a sav file chosen as the image is said at once, before a
  // sav file is even chosen.
  for (const [name, bytes] of [['game.zip', pattern(1000, 5)], ['game.sav', sav || Buffer.alloc(0)]]) {
    test(`${name} as the disk image is no disk`, async () => {
      assert.deepEqual((savinfo(Buffer.alloc(0), bytes) ?? { warnings: ['not-a-disk'] }).warnings,
                       ['not-a-disk'], 'savinfo');
      const page = await freshPage();
      await giveFiles(page, [{ name, bytes, input: 'input#dsk-file' }], 'pick');
      assert.deepEqual((await reportShown(page)).warnings, ['not-a-disk']);
      await page.close();
    });
  }
});

describe(`where a person looks, in ${browserName}`, () => {
  const sav = records([57, 58, 59]);
  const box = (page, selector) => page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: innerWidth, height: innerHeight };
  });

  test('the detail of a sector stands beside the pointer; the keys go on from a click', async () => {
    const page = await freshPage();
    await giveFiles(page, [{ name: 'session.sav', bytes: sav, input: 'input#sav-file' }], 'pick');
    await page.hover('[data-sector="58"]');
    const cell = await box(page, '[data-sector="58"]');
    const detail = await box(page, '#sector-detail');
    assert.match(await page.$eval('#sector-detail', (p) => p.textContent), /^Sector 58: /);
    if (pictures) await page.screenshot({ path: join(pictures, `${browserName}-sector-detail.png`) });
    assert.ok(detail.top >= 0 && detail.bottom <= detail.height && detail.right <= detail.width,
              `the detail is off screen: ${JSON.stringify(detail)}`);
    assert.ok(Math.abs(detail.top - cell.bottom) < 40 || Math.abs(cell.top - detail.bottom) < 40,
              `the detail is not beside its cell: ${JSON.stringify({ cell, detail })}`);
    await page.click('[data-sector="58"]');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('#sector-detail', (p) => p.textContent),
                 'Sector 59: track 3, side 0, sector 6; written by 1 record');
    await page.close();
  });

  test('on a phone, a tapped sector tells its detail beside it', async () => {
    const page = await freshPage(pageUrl,
      { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await giveFiles(page, [{ name: 'session.sav', bytes: sav, input: 'input#sav-file' }], 'pick');
    await page.tap('[data-sector="58"]');
    assert.match(await page.$eval('#sector-detail', (p) => p.textContent), /^Sector 58: /);
    const detail = await box(page, '#sector-detail');
    assert.ok(detail.top >= 0 && detail.bottom <= detail.height && detail.left >= 0 &&
              detail.right <= detail.width, `the detail is off screen: ${JSON.stringify(detail)}`);
    if (pictures) await page.screenshot({ path: join(pictures, `${browserName}-phone-sector-detail.png`) });
    await page.close();
  });

  test('on a phone, a conversion ends with its outcome and its Save in view', async () => {
    const page = await freshPage(pageUrl,
      { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await giveFiles(page, [{ name: 'session.sav', bytes: sav, input: 'input#sav-file' },
                           { name: 'game.dsk', bytes: disk, input: 'input#dsk-file' }], 'pick');
    assert.match(await page.$eval('#sav-note', (e) => e.textContent), /^3 records write 3 distinct sectors\./);
    for (const [button, name] of [['button#apply', 'game (merged).dsk'], ['button#capture', 'game.sav']]) {
      await page.evaluate(() => scrollTo(0, 0));
      const shown = await convert(page, button);
      assert.ok(shown.explanation.startsWith(`Done. ${name} is the new `), shown.explanation);
      const save = await box(page, 'a#result');
      assert.ok(save.top >= 0 && save.bottom <= save.height, `Save is out of view: ${JSON.stringify(save)}`);
      if (pictures) await page.screenshot({ path: join(pictures, `${browserName}-phone-${name}.png`) });
    }
    await page.close();
  });
});

describe(`what the page asks of the network in ${browserName}`, () => {
  test('the module imports nothing', async () => {
    const page = await freshPage();
    const imports = await page.evaluate(async () => {
      const text = document.getElementById('savtools-module').textContent;
      const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      return WebAssembly.Module.imports(await WebAssembly.compile(bytes)).length;
    });
    assert.equal(imports, 0);
    await page.close();
  });

  test('no request leaves the page\'s own files', () => {
    const server = /^http:\/\/127\.0\.0\.1:\d+\/(|savtools\.js|savtools\.wasm)$/;
    const foreign = requests.filter((url) => url !== pageUrl && !url.startsWith('blob:') &&
                                             !url.startsWith('data:') && !server.test(url));
    assert.deepEqual(foreign, []);
    // Firefox reports no request for a file:// address; the server's are
    // seen by both browsers, so the watch itself works.
    assert.ok(requests.some((url) => server.test(url)), 'no request seen at all');
  });
});


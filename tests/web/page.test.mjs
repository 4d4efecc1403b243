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
// (the native programs, built for this machine), and SAVTOOLS_SCREENSHOTS
// (where the map's pictures go).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, truncateSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch, openPage, serve } from './browser.mjs';

const env = process.env;
const browserName = env.SAVTOOLS_BROWSER;
const pageUrl = pathToFileURL(env.SAVTOOLS_PAGE).href;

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
  const run = spawnSync(program, [inPath, outPath], { encoding: 'buffer' });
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

// How much wider than the screen the page is.  Chromium widens a phone's
// window (innerWidth) to a page wider than the screen; clientWidth stays
// the screen's.
const overflowOf = (page) => page.evaluate(() =>
  document.documentElement.scrollWidth - document.documentElement.clientWidth);

// A picture of the page from the warnings and notes down to the end of
// the list of files, in SAVTOOLS_SCREENSHOTS as NAME.png.
async function pictureOfList(page, name) {
  const clip = await page.evaluate(() => {
    const top = document.querySelector('#warnings').getBoundingClientRect().top + scrollY - 8;
    const bottom = document.querySelector('#files').getBoundingClientRect().bottom + scrollY + 8;
    return { x: 0, y: top, width: innerWidth, height: bottom - top };
  });
  mkdirSync(pictures, { recursive: true });
  await page.screenshot({ path: join(pictures, `${name}.png`), clip });
}

async function freshPage(url = pageUrl, viewport, preload) {
  return openPage(browser, url, viewport, (request) => requests.push(request), preload);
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
      if (row.swapped) {
        // The page knows before it runs anything: it warns, and does not
        // offer Apply, which log2img would end with its "Read error.".
        const page = await freshPage();
        await giveFiles(page, [
          { name: 'in.sav', bytes: caseFile(row.sav), input: 'input#sav-file' },
          { name: 'disk.dsk', bytes: caseFile(row.image), input: 'input#dsk-file' },
        ], 'pick');
        assert.ok(await page.$('#warnings [data-warning="swapped"]'), 'no swapped warning');
        assert.ok(await page.$eval('button#apply', (b) => b.disabled), 'Apply is offered');
        await page.close();
        return;
      }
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
  // and the module's memory is 32-bit.  A sector that far out is past
  // any floppy: log2img would grow the image all the same, which is no
  // advice to give.
  for (const [sector, length] of [[4194304, '2,147,484,160'], [1000000, '512,000,512']]) {
    test(`sector ${sector} is refused in words before any work, as a mistake`, async () => {
      const page = await freshPage();
      await giveFiles(page, [{ name: 'far.sav', bytes: records([1, sector]) },
                             { name: 'disk.dsk', bytes: disk }], 'drop');
      const shown = await convert(page, 'button#apply');
      assert.equal(shown.message, '', 'no message of a program: none ran');
      assert.equal(shown.href, null);
      assert.match(shown.explanation, new RegExp(`sector ${sector.toLocaleString('en')} would make ` +
                                                 `the image ${length} bytes long.*log2img would lengthen ` +
                                                 `the image to ${length} bytes.*mistake`));
      assert.doesNotMatch(shown.explanation, /log2img program|sparse/);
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
      const overflow = await overflowOf(page);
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
      const overflow = await overflowOf(page);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than ${width} px`);
      await page.close();
    }
  });

  // The bytes after the last whole record, as log2img takes them: fewer
  // than a sector number's it drops; from there on, a record cut short,
  // it stops with "Read error.".
  for (const [extra, says] of [
    [3, /3 stray bytes after the last record cannot hold a sector number; log2img drops them\./],
    [4, /The file ends inside a record \(4 bytes over\): log2img would apply the records before it and then fail with "Read error\."/],
  ]) {
    test(`${extra} bytes after the last record: said, and applied, as log2img takes them`, async () => {
      const cut = Buffer.concat([records([3, 9]), Buffer.alloc(extra, 0x41)]);
      const page = await freshPage();
      await giveFiles(page, [{ name: 'in.sav', bytes: cut, input: 'input#sav-file' },
                             { name: 'disk.dsk', bytes: disk, input: 'input#dsk-file' }], 'pick');
      assert.match(await page.$eval('#summary', (p) => p.textContent), says);
      const shown = await convert(page, 'button#apply');
      await page.close();
      assertSameAsProgram(shown, native(env.LOG2IMG, cut, disk, 'in.sav', 'disk.dsk'), 'disk (merged).dsk');
    });
  }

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
  const command = [env.SAVINFO, join(dir, 'in.sav'), join(dir, 'in.dsk')];
  const run = spawnSync(command[0], command.slice(1), { encoding: 'utf8' });
  return {
    status: run.status,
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

// Made once, for every test that needs them.
let madeDisks = null;
const theDisks = () => (hasMtools ? (madeDisks ??= makeDisks()) : null);

describe(`what a sav file does to the disk's files, in ${browserName}`, { skip: !hasMtools && 'no mtools' }, () => {
  const disks = theDisks();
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

// ---- true words in every state ----

const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const VIEWS = [['desktop', undefined], ['phone', PHONE]];

// Bytes that look like nothing in particular, the same every run.
function noise(length, seed) {
  const bytes = Buffer.alloc(length);
  let state = seed;
  for (let i = 0; i < length; ++i) {
    state = (state * 1103515245 + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

const startingWith = (head, length, seed) => Buffer.concat([Buffer.from(head), noise(length - head.length, seed)]);
const ZIP = startingWith([0x50, 0x4B, 0x03, 0x04], 5000, 7);
const PNG = startingWith([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A], 7000, 8);

// What the page shows, from the map to the buttons.
async function shownState(page) {
  return page.evaluate(() => {
    const text = (selector) => document.querySelector(selector).textContent;
    return {
      counts: document.querySelector('#sector-map').dataset.counts,
      summary: text('#summary'), savNote: text('#sav-note'), dskNote: text('#dsk-note'),
      files: document.querySelectorAll('#files li').length,
      warnings: [...document.querySelectorAll('#warnings li')].map((e) => e.dataset.warning),
      filesNote: text('#files-note'), lit: text('#map-lit'),
      litCells: document.querySelectorAll('#sector-map .lit').length,
      apply: document.querySelector('button#apply').disabled,
    };
  });
}

// Sets FILE ({ name, bytes }; null for none) into the input SELECTOR from
// inside the page and fires EVENT there: 'change', or 'cancel', which is
// what Chromium fires when the file chosen is the one chosen before (and
// yet it hands the input a new File).
async function setInput(page, selector, file, event = 'change') {
  await page.evaluate((where, given, fired) => {
    const list = new DataTransfer();
    if (given) list.items.add(new File([Uint8Array.from(atob(given.base64), (c) => c.charCodeAt(0))], given.name));
    const input = document.querySelector(where);
    input.files = list.files;
    input.dispatchEvent(new Event(fired));
  }, selector, file && { name: file.name, base64: file.bytes.toString('base64') }, event);
  await page.waitForSelector('body[data-state="ready"]');
}

// A file of SIZE bytes that takes no room (a hole), picked in SELECTOR;
// HEAD, if given, is its start.
async function pickSparse(page, selector, name, size, head) {
  const path = join(mkdtempSync(join(scratch, 'sparse-')), name);
  writeFileSync(path, head ?? '');
  truncateSync(path, size);
  await (await page.$(selector)).uploadFile(path);
  await page.waitForSelector('body[data-state="ready"]');
}

// Downloads are caught where the page starts them; saveOf clicks BUTTON
// and gives the name and bytes the page offered.
async function catchDownloads(page) {
  await page.evaluate(() => {
    window.saved = [];
    HTMLAnchorElement.prototype.click = function () { window.saved.push([this.download, this.href]); };
  });
}

async function saveOf(page, button) {
  await page.click(button);
  await page.waitForSelector('body[data-state="ready"]');
  const [name, base64] = await page.evaluate(async () => {
    const [download, href] = window.saved.pop() ?? [null, null];
    if (!href) return [null, null];
    const got = new Uint8Array(await (await fetch(href)).arrayBuffer());
    let binary = '';
    for (let i = 0; i < got.length; i += 0x8000) binary += String.fromCharCode(...got.subarray(i, i + 0x8000));
    return [download, btoa(binary)];
  });
  return { name, bytes: base64 === null ? null : Buffer.from(base64, 'base64') };
}

const savCases = (page, sav, dsk) => giveFiles(page, [
  { name: sav.name ?? 'game.sav', bytes: sav.bytes ?? sav, input: 'input#sav-file' },
  { name: dsk.name ?? 'game.dsk', bytes: dsk.bytes ?? dsk, input: 'input#dsk-file' }], 'pick');

function assertState(state, { expect = {}, matches = {}, lacks = {} }) {
  for (const [key, value] of Object.entries(expect)) assert.deepEqual(state[key], value, key);
  for (const [key, pattern] of Object.entries(matches)) assert.match(state[key], pattern, key);
  for (const [key, pattern] of Object.entries(lacks)) assert.doesNotMatch(state[key], pattern, key);
}

describe(`every choice redraws what the inputs show, in ${browserName}`, { skip: !hasMtools && 'no mtools' }, () => {
  const disks = theDisks();
  const sav = disks && savOfChanges(disks.base, disks.session);
  // A file the page cannot use leaves nothing of the one before on screen.
  const unusable = { counts: '', files: 0, warnings: [], lit: '', litCells: 0, apply: true };
  const breakReads = (page) => page.evaluate(() => {
    Blob.prototype.arrayBuffer = () => Promise.reject(new DOMException('The requested file could not ' +
      'be read, typically due to permission problems that have occurred after a reference to a file ' +
      'was acquired.', 'NotReadableError'));
  });
  const rows = disks && [
    { name: 'a sav file the browser cannot read', picture: 'unreadable-sav', savUnusable: true,
      step: async (page) => {
        await breakReads(page);
        await setInput(page, '#sav-file', { name: 'other.sav', bytes: records([5, 6]) });
      },
      expect: unusable,
      matches: { savNote: /^The browser could not read other\.sav: it may have been changed, moved or deleted since it was chosen\. Choose it again\.$/,
                 filesNote: /sav file/ },
      lacks: { savNote: /permission/ } },
    { name: 'a sav file of 2.2 GB', savUnusable: true, step: (page) => pickSparse(page, '#sav-file', 'big.sav', 2362232012),
      expect: unusable,
      matches: { savNote: /^big\.sav is 2,362,232,012 bytes long, more than this page reads .*savinfo first/ } },
    { name: 'a sav file of 4 GiB and 516 bytes', savUnusable: true, step: (page) => pickSparse(page, '#sav-file', 'big.sav', 2 ** 32 + 516),
      expect: unusable, matches: { savNote: /^big\.sav is 4,294,967,812 bytes long, more than this page reads/ } },
    { name: 'an image the browser cannot read', step: async (page) => {
        await breakReads(page);
        await setInput(page, '#dsk-file', { name: 'other.dsk', bytes: disks.base });
      },
      expect: { counts: countsOf(sav).join(','), files: 0, warnings: [], lit: '', apply: true },
      matches: { dskNote: /^The browser could not read other\.dsk: /, filesNote: /image could not be read/ },
      lacks: { savNote: /could not/ } },
    { name: 'the sav file input emptied', step: (page) => setInput(page, '#sav-file', null),
      expect: { counts: '', savNote: '', lit: '', litCells: 0, apply: true, files: 4 },
      matches: { summary: /^Choose a sav file to see which sectors/ } },
    { name: 'the same two files chosen again: new Files, and cancel for the sav file', step: async (page) => {
        await setInput(page, '#sav-file', { name: 'game.sav', bytes: sav }, 'cancel');
        await setInput(page, '#dsk-file', { name: 'game.dsk', bytes: disks.base });
      },
      expect: { warnings: [], lit: '', litCells: 0, apply: false, files: 6, counts: countsOf(sav).join(',') },
      matches: { filesNote: /^Changed files first/ } },
    { name: 'another image', step: (page) => setInput(page, '#dsk-file', { name: 'copy.dsk', bytes: disks.base }),
      expect: { lit: '', litCells: 0, apply: false, files: 6 } },
    { name: 'another sav file', step: (page) => setInput(page, '#sav-file', { name: 'again.sav', bytes: sav }),
      expect: { lit: '', litCells: 0, apply: false, files: 6 } },
  ];

  for (const row of rows || []) {
    test(`${row.name}, after a file was selected`, async () => {
      for (const [view, viewport] of VIEWS) {
        const page = await freshPage(pageUrl, viewport);
        await savCases(page, sav, disks.base);
        await page.click('#files li[data-file="HISCORE.TXT"] .file-pick');
        assert.match(await page.$eval('#map-lit', (e) => e.textContent), /^Lit: /);
        await row.step(page);
        const state = await shownState(page);
        assertState(state, row);
        if (row.savUnusable) assert.equal(state.summary, state.savNote, 'the summary tells of another sav file');
        if (pictures && row.picture) {
          // The pointer off the map; a phone's page down to the map.
          await page.mouse.move(0, 0);
          const clip = view === 'phone' ? { x: 0, y: 0, width: 390, height: 1700 } : undefined;
          await page.screenshot({ path: join(pictures, `${browserName}-${row.picture}-${view}.png`),
                                  fullPage: !clip, clip });
        }
        await page.close();
        if (!row.picture) break;
      }
    });
  }
});

describe(`no advice to run log2img on a pair known to be wrong, in ${browserName}`, { skip: !hasMtools && 'no mtools' }, () => {
  const disks = theDisks();
  const sav = disks && savOfChanges(disks.base, disks.session);
  const rows = disks && [
    { name: 'the swapped pair', sav: { name: 'game.dsk', bytes: disks.base }, dsk: { name: 'game.sav', bytes: sav },
      warnings: ['swapped'] },
    { name: 'a .zip as the sav file', sav: { name: 'game.zip', bytes: ZIP }, dsk: disks.base, warnings: ['not-a-sav'],
      says: /not a sav file of this disk/ },
    { name: 'a .png as the sav file', sav: { name: 'game.png', bytes: PNG }, dsk: disks.base, warnings: ['not-a-sav'],
      says: /not a sav file of this disk/ },
    { name: 'a sav file that ends inside a record', sav: Buffer.concat([records([1, 5000000]), Buffer.alloc(100)]),
      dsk: disks.base, warnings: ['cut-record', 'grows-image'],
      says: /ends inside a record.*"Read error\.".*lengthen the image to 2,560,000,512 bytes/ },
    { name: 'a record for sector 4,294,967,295 on a normal disk', sav: records([1, 2, 0xFFFFFFFF]), dsk: disks.base,
      warnings: ['grows-image'],
      says: /^Its record for sector 4,294,967,295 would make the image 2,199,023,255,552 bytes long\..*log2img would lengthen the image to 2,199,023,255,552 bytes.*mistake/ },
  ];
  for (const row of rows || []) {
    test(row.name, async () => {
      // The page warns as savinfo does, and of these at least.
      const expected = savinfo(row.sav.bytes ?? row.sav, row.dsk.bytes ?? row.dsk) ?? row;
      for (const kind of row.warnings) assert.ok(expected.warnings.includes(kind), `savinfo: ${kind}`);
      const page = await freshPage();
      await savCases(page, row.sav, row.dsk);
      assert.deepEqual((await shownState(page)).warnings, expected.warnings);
      if (!row.says) {
        // Swapped: Apply is not offered, and the page says why.  What the
        // map's summary says of the records is no forecast of log2img's.
        assert.equal(await page.$eval('button#apply', (b) => b.disabled), true, 'Apply offered');
        assert.match(await page.$eval('#apply-note', (p) => p.textContent), /swapped/);
        const summary = await page.$eval('#summary', (p) => p.textContent);
        assert.match(summary, /look swapped/);
        assert.doesNotMatch(summary, /log2img/);
        await page.close();
        return;
      }
      const shown = await convert(page, 'button#apply');
      assert.deepEqual([shown.message, shown.href], ['', null]);
      assert.match(shown.explanation, row.says);
      assert.doesNotMatch(shown.explanation, /log2img program|sparse/);
      await page.close();
    });
  }
});

// A 720 KB disk that mtools makes and that is then broken by hand, as
// `fsck.fat -n` reads it: files whose chain loops, runs off the disk,
// starts at a cluster the disk lacks or shares a cluster with another,
// one whose size is 4,294,967,295, and folders nested 17 deep.  Each file
// comes with the bytes of it that can be read (null: none), and the disk
// with the blank one it was made from.
function damagedDisk() {
  const dir = mkdtempSync(join(scratch, 'damaged-'));
  const sizes = { LOOP: 3000, RUNSOFF: 3000, BADSTART: 1500, CROSS1: 2000, CROSS2: 2000, HUGE: 1500 };
  const names = Object.keys(sizes).map((name) => `${name}.TXT`);
  Object.values(sizes).forEach((size, i) => writeFileSync(join(dir, names[i]), noise(size, 20 + i)));
  mtools(dir, 'mformat', '-C', '-f', '720', '-i', 'blank.dsk', '::');
  const blank = readFileSync(join(dir, 'blank.dsk'));
  writeFileSync(join(dir, 'damaged.dsk'), blank);
  mtools(dir, 'mcopy', '-i', 'damaged.dsk', ...names, '::');
  const deep = Array.from({ length: 17 }, (_, i) => `D${String(i + 1).padStart(2, '0')}`);
  mtools(dir, 'mmd', '-i', 'damaged.dsk', ...deep.map((_, i) => `::${deep.slice(0, i + 1).join('/')}`));
  const image = readFileSync(join(dir, 'damaged.dsk'));
  // mformat's 720 KB layout: FATs at sectors 1 and 4, the root folder at
  // 7, cluster 2 at sector 14, two sectors a cluster.
  const entry = (name) => {
    const at = image.indexOf(Buffer.from(`${name.padEnd(8)}TXT`), 7 * SECTOR);
    assert.ok(at >= 7 * SECTOR && at < 14 * SECTOR && at % 32 === 0, `${name}.TXT not in the root folder`);
    return at;
  };
  const start = (name) => image.readUInt16LE(entry(name) + 26);
  const cluster = (c) => image.subarray((14 + (c - 2) * 2) * SECTOR, (16 + (c - 2) * 2) * SECTOR);
  const link = (from, to) => {
    for (const fat of [1, 4]) {
      const at = fat * SECTOR + Math.floor(from * 3 / 2);
      const cells = image.readUInt16LE(at);
      image.writeUInt16LE(from & 1 ? (cells & 0x000F) | (to << 4) : (cells & 0xF000) | to, at);
    }
  };
  const [loop, off, cross1, cross2, huge] = ['LOOP', 'RUNSOFF', 'CROSS1', 'CROSS2', 'HUGE'].map(start);
  link(loop + 1, loop);
  link(off, 0xF00);
  image.writeUInt16LE(0xF00, entry('BADSTART') + 26);
  link(cross2, cross1 + 1);
  image.writeUInt32LE(0xFFFFFFFF, entry('HUGE') + 28);
  const read = (clusters, size) => Buffer.concat(clusters.map(cluster)).subarray(0, size);
  const files = [
    { path: 'LOOP.TXT', size: 3000, damage: 'its cluster chain loops', bytes: read([loop, loop + 1], 3000) },
    { path: 'RUNSOFF.TXT', size: 3000, damage: 'its cluster chain runs off the disk', bytes: read([off], 3000) },
    { path: 'BADSTART.TXT', size: 1500, damage: 'its first cluster is not on the disk', bytes: null },
    { path: 'CROSS1.TXT', size: 2000, damage: 'it shares clusters with another file or folder',
      bytes: read([cross1, cross1 + 1], 2000) },
    { path: 'CROSS2.TXT', size: 2000, damage: 'it shares clusters with another file or folder',
      bytes: read([cross2, cross1 + 1], 2000) },
    { path: 'HUGE.TXT', size: 0xFFFFFFFF, damage: 'its cluster chain ends before its size',
      bytes: read([huge, huge + 1], 2048) },
  ];
  return { blank, image, files, deepest: deep.join('/') };
}

describe(`damaged files, in ${browserName}`, { skip: !hasMtools && 'no mtools' }, () => {
  const damaged = hasMtools ? damagedDisk() : null;
  const number = (n) => n.toLocaleString('en');
  const pairs = damaged && [
    { name: 'on the image alone', dsk: damaged.image, change: '', save: 'Save', picture: 'damaged-files' },
    // The sav file of the sectors that differ, on the blank disk they
    // were made on: it adds every file.
    { name: 'added by a sav file', sav: savOfChanges(damaged.blank, damaged.image), dsk: damaged.blank,
      change: 'added, ', save: 'Save merged', picture: 'damaged-merged' },
  ];
  const rowsShown = (page) => page.$$eval('#files li', (items) => Object.fromEntries(items.map((e) => {
    const save = e.querySelector('.file-save');
    return [e.dataset.file, { change: e.querySelector('.change').textContent,
                              damage: e.querySelector('.damage')?.textContent ?? '',
                              save: save && [save.textContent, save.getAttribute('aria-label')] }];
  })));

  for (const pair of pairs || []) {
    test(`each file says its damage and saves only what can be read, ${pair.name}`, async () => {
      if (pair.sav) {
        const page = await freshPage();
        await savCases(page, pair.sav, pair.dsk);
        const expected = savinfo(pair.sav, pair.dsk);
        if (expected) assert.deepEqual((await shownState(page)).warnings, expected.warnings);
        await page.close();
      }
      for (const [view, viewport] of VIEWS) {
        const page = await freshPage(pageUrl, viewport);
        if (pair.sav) await savCases(page, pair.sav, pair.dsk);
        else await giveFiles(page, [{ name: 'damaged.dsk', bytes: pair.dsk, input: 'input#dsk-file' }], 'pick');
        const rows = await rowsShown(page);
        for (const file of damaged.files) {
          const row = rows[file.path];
          assert.ok(row, `${file.path} is not listed`);
          assert.equal(row.change, `${pair.change}${number(file.size)} bytes`, file.path);
          assert.ok(row.damage.startsWith(`Damaged: ${file.damage}.`), `${file.path}: ${row.damage}`);
          if (file.bytes === null) {
            assert.match(row.damage, /None of its bytes can be read/, file.path);
            assert.equal(row.save, null, `${file.path} is offered to save`);
          } else if (file.bytes.length < file.size) {
            const part = `first ${number(file.bytes.length)} of ${number(file.size)} bytes`;
            assert.match(row.damage, new RegExp(`Only its ${part} can be read\\.$`), file.path);
            assert.equal(row.save[0], `${pair.save} first ${number(file.bytes.length)} bytes`, file.path);
            assert.ok(row.save[1].includes(part), `${file.path}: ${row.save[1]}`);
          } else {
            assert.equal(row.damage, `Damaged: ${file.damage}.`, file.path);
            assert.equal(row.save[0], pair.save, file.path);
          }
        }
        // The folder too deep to read is named, not dropped.
        assert.equal(await page.$eval('#notes [data-note="too-deep"]', (e) => e.textContent),
                     `Folders nested more than 16 deep are not read: ${damaged.deepest}.`);
        const overflow = await overflowOf(page);
        assert.ok(overflow <= 0, `the page is ${overflow} px wider than the ${view}'s screen`);
        if (pictures) await pictureOfList(page, `${browserName}-${pair.picture}-${view}`);
        if (view === 'desktop') {
          await catchDownloads(page);
          for (const file of damaged.files.filter((f) => f.bytes !== null)) {
            const saved = await saveOf(page, `#files li[data-file="${file.path}"] .file-save`);
            assert.equal(await page.$eval('#explanation', (e) => e.textContent), '', file.path);
            assert.equal(saved.name, file.path);
            assert.ok(saved.bytes.equals(file.bytes), `${file.path}: ${saved.bytes?.length} bytes saved, not the ` +
                      `${file.bytes.length} that can be read`);
          }
        }
        await page.close();
      }
    });
  }
});

describe(`words that say what is there, in ${browserName}`, { skip: !hasMtools && 'no mtools' }, () => {
  const disks = theDisks();
  const sav = disks && savOfChanges(disks.base, disks.session);
  const titles = (page) => page.$$eval('#warnings li', (items) =>
    Object.fromEntries(items.map((e) => [e.dataset.warning, e.querySelector('strong').textContent])));

  const images = disks && [
    { name: 'a .zip', dsk: { name: 'game.zip', bytes: ZIP },
      titles: { 'blank-image': 'No file system on the image:', 'not-a-disk': 'A ZIP archive, not a disk image:' } },
    { name: 'a .png', dsk: { name: 'game.png', bytes: PNG },
      titles: { 'blank-image': 'No file system on the image:', 'not-a-disk': 'A PNG picture, not a disk image:' } },
    { name: 'a blank image', dsk: Buffer.alloc(DISK), titles: { 'blank-image': 'Blank image:' } },
  ];
  for (const row of images || []) {
    test(`${row.name} as the image: the warnings' titles`, async () => {
      const page = await freshPage();
      await savCases(page, sav, row.dsk);
      const shown = await titles(page);
      for (const [kind, title] of Object.entries(row.titles)) assert.equal(shown[kind], title, kind);
      await page.close();
    });
  }

  test('an image of 3 GB: its length written as the page writes numbers', async () => {
    const page = await freshPage();
    await pickSparse(page, '#dsk-file', 'big.dsk', 3 * 2 ** 30, disks.base);
    assert.match(await page.$eval('#warnings li[data-warning="not-a-disk"]', (e) => e.textContent),
                 /The image is 3,221,225,472 bytes long, and no disk is/);
    await page.close();
  });

  test('a sav file chosen as the image, with no sav file: said, and moved with one button', async () => {
    const page = await freshPage();
    await giveFiles(page, [{ name: 'game.sav', bytes: sav, input: 'input#dsk-file' }], 'pick');
    const warning = await page.$eval('#warnings li[data-warning="not-a-disk"]', (e) => e.textContent);
    assert.match(warning, /^A sav file, not a disk image: .* It reads as the records of a sav file/);
    await page.click('#warnings li[data-warning="not-a-disk"] button');
    await page.waitForSelector('body[data-state="ready"]');
    const inputs = await page.evaluate(() => [document.querySelector('#sav-file').files[0]?.name,
                                              document.querySelector('#dsk-file').files.length]);
    assert.deepEqual(inputs, ['game.sav', 0]);
    assert.equal((await shownState(page)).counts, countsOf(sav).join(','));
    await page.close();
  });

  test('a sav file past sector 1439 on a 1.44 MB disk: the map shows 720 KB, the image keeps its length', async () => {
    const page = await freshPage();
    await savCases(page, records([3, 1500]), Buffer.concat([disk, disk]));
    const summary = await page.$eval('#summary', (p) => p.textContent);
    assert.match(summary, /first 720 KB.*largest sector is 1,500, within the image, which keeps its length of 1,474,560 bytes/);
    assert.doesNotMatch(summary, /at least/);
    await page.close();
  });

  test('each row\'s Save says that it saves the file as it is on the merged disk', async () => {
    const page = await freshPage();
    await savCases(page, sav, disks.base);
    const save = await page.$eval('#files li[data-file="HISCORE.TXT"] .file-save',
                                  (b) => [b.textContent, b.getAttribute('aria-label')]);
    assert.deepEqual(save, ['Save merged', 'Save HISCORE.TXT as it is on the merged disk']);
    await page.close();
  });
});

describe(`files of the merged disk, in ${browserName}`, { skip: !hasMtools && 'no mtools' }, () => {
  const disks = theDisks();
  const sav = disks && savOfChanges(disks.base, disks.session);

  // Whatever the image's length, the file lies in its first sectors.
  for (const gib of [3, 5]) {
    test(`saves from an image of ${gib} GiB`, async () => {
      const page = await freshPage();
      await giveFiles(page, [{ name: 'game.sav', bytes: sav, input: 'input#sav-file' }], 'pick');
      await pickSparse(page, '#dsk-file', 'big.dsk', gib * 2 ** 30, disks.base);
      await catchDownloads(page);
      const saved = await saveOf(page, '#files li[data-file="HISCORE.TXT"] .file-save');
      assert.equal(await page.$eval('#explanation', (e) => e.textContent), '');
      assert.equal(saved.name, 'HISCORE.TXT');
      assert.ok(saved.bytes.equals(disks.hiscore), 'HISCORE.TXT differs');
      await page.close();
    });
  }

  // An image cut short: a file whose sectors lie past its end is not
  // offered, unless the sav file's records reach that far, as log2img
  // then lengthens the image.
  test('a file past the end of an image cut short is said to be; records that reach it make it whole', async () => {
    const dir = mkdtempSync(join(scratch, 'cut-'));
    const first = noise(200000, 60);
    writeFileSync(join(dir, 'FIRST.BIN'), first);
    mtools(dir, 'mformat', '-C', '-f', '720', '-i', 'cut.dsk', '::');
    mtools(dir, 'mcopy', '-i', 'cut.dsk', 'FIRST.BIN', '::');
    const whole = readFileSync(join(dir, 'cut.dsk'));
    const image = whole.subarray(0, 100 * SECTOR);
    const page = await freshPage();
    await giveFiles(page, [{ name: 'cut.dsk', bytes: image, input: 'input#dsk-file' }], 'pick');
    await catchDownloads(page);
    const save = '#files li[data-file="FIRST.BIN"] .file-save';
    assert.equal((await saveOf(page, save)).name, null, 'offered');
    assert.equal(await page.$eval('#explanation', (e) => e.textContent),
                 'FIRST.BIN runs past the end of the image; it is not offered to save.');
    await page.click('#files li[data-file="FIRST.BIN"] .file-pick');
    const lit = await page.$$eval('#sector-map .lit', (cells) => cells.map((c) => Number(c.dataset.sector)));
    const last = Math.max(...lit);
    const header = Buffer.alloc(4);
    header.writeUInt32LE(last);
    const sav = Buffer.concat([header, whole.subarray(last * SECTOR, (last + 1) * SECTOR)]);
    await giveFiles(page, [{ name: 'cut.sav', bytes: sav, input: 'input#sav-file' }], 'pick');
    const merged = native(env.LOG2IMG, sav, image, 'cut.sav', 'cut.dsk').bytes;
    const expected = Buffer.concat(lit.map((s) => merged.subarray(s * SECTOR, (s + 1) * SECTOR)));
    const saved = await saveOf(page, save);
    assert.equal(saved.name, 'FIRST.BIN');
    assert.ok(saved.bytes.equals(expected.subarray(0, first.length)), 'not the file of log2img\'s image');
    await page.close();
  });

  // Names as the disk holds them (11 bytes, name and extension padded
  // with spaces), as the page shows them and saves them.
  const names = [
    { bytes: Buffer.from('        BAS'), shown: '\u2423.BAS', saved: '\u2423.BAS' },
    { bytes: Buffer.from('           '), shown: '\u2423', saved: '\u2423' },
    { bytes: Buffer.from([0xB1, 0xB2, 0xB3, 0x20, 0x20, 0x20, 0x20, 0x20, 0x54, 0x58, 0x54]),
      shown: '\uFF71\uFF72\uFF73.TXT', saved: '\uFF71\uFF72\uFF73.TXT' },
    { bytes: Buffer.from('<IMG SRC=X>'), shown: '<IMG SRC.=X>', saved: '_IMG SRC.=X_' },
    { bytes: Buffer.from('A B     TXT'), shown: 'A B.TXT', saved: 'A B.TXT' },
    { bytes: Buffer.from([0x88, 0x9F, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x44, 0x41, 0x54]),
      shown: '\\x88\\x9F.DAT', saved: '_x88_x9F.DAT' },
  ];

  test('names are shown and saved as a person reads them', async () => {
    const dir = mkdtempSync(join(scratch, 'names-'));
    const contents = names.map((_, i) => Buffer.from(`file ${i}\n`.repeat(100 + i)));
    contents.forEach((bytes, i) => writeFileSync(join(dir, `NAME${i}.TXT`), bytes));
    mtools(dir, 'mformat', '-C', '-f', '720', '-i', 'names.dsk', '::');
    mtools(dir, 'mcopy', '-i', 'names.dsk', ...names.map((_, i) => `NAME${i}.TXT`), '::');
    const image = readFileSync(join(dir, 'names.dsk'));
    // The root folder of a 720 KB disk: sectors 7 to 13.
    const root = image.subarray(7 * SECTOR, 14 * SECTOR);
    names.forEach((name, i) => {
      const at = root.indexOf(Buffer.from(`NAME${i}   TXT`));
      assert.ok(at >= 0 && at % 32 === 0, `NAME${i}.TXT not in the root folder`);
      name.bytes.copy(root, at);
    });
    const page = await freshPage();
    await giveFiles(page, [{ name: 'names.dsk', bytes: image, input: 'input#dsk-file' }], 'pick');
    await catchDownloads(page);
    const rows = await page.$$eval('#files li', (items) => items.map((e) => e.querySelector('.path').textContent));
    assert.deepEqual([...rows].sort(), names.map((n) => n.shown).sort());
    if (pictures) await page.screenshot({ path: join(pictures, `${browserName}-names.png`) });
    for (const [i, name] of names.entries()) {
      const index = rows.indexOf(name.shown);
      const saved = await saveOf(page, `#files li[data-index="${index}"] .file-save`);
      assert.equal(saved.name, name.saved);
      assert.ok(saved.bytes.equals(contents[i]), `${name.shown} differs`);
    }
    await page.close();
  });
});

// ---- files put on a disk ----

const hasFsck = !spawnSync('fsck.fat', ['--help']).error;
const noDiskTools = (!hasMtools && 'no mtools') || (!hasFsck && 'no fsck.fat (dosfstools)');

// Picks FILES ({ name, bytes, mtime }) in input#put-files, to go into
// FOLDER of select#put-folder.
async function putInPage(page, folder, files) {
  const dir = mkdtempSync(join(scratch, 'put-'));
  const paths = files.map(({ name, bytes, mtime }) => {
    const path = join(dir, name);
    writeFileSync(path, bytes);
    if (mtime) utimesSync(path, mtime, mtime);
    return path;
  });
  await page.select('select#put-folder', folder);
  await (await page.$('input#put-files')).uploadFile(...paths);
  await page.waitForSelector('body[data-state="ready"]');
}

// Drops FILES ({ name, bytes }) on the list of the disk's files.
async function dropOnList(page, files) {
  await page.evaluate((dropped) => {
    const list = new DataTransfer();
    for (const { name, base64 } of dropped) {
      list.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    }
    document.querySelector('#files').dispatchEvent(
      new DragEvent('drop', { dataTransfer: list, bubbles: true, cancelable: true }));
  }, files.map(({ name, bytes }) => ({ name, base64: bytes.toString('base64') })));
  await page.waitForSelector('body[data-state="ready"]');
}

// The list, the warnings, the line beside the controls and the two
// downloads of the changes (null where not offered).
async function changesShown(page) {
  const shown = await page.evaluate(async () => {
    const fetched = async (link) => {
      if (!link.getAttribute('href')) return null;
      const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { name: link.download, base64: btoa(binary) };
    };
    return {
      rows: [...document.querySelectorAll('#files li')].map((e) => ({
        path: e.dataset.file, change: e.dataset.change, from: e.querySelector('.put-from')?.textContent ?? '',
        deletes: Boolean(e.querySelector('button[data-action="delete"]')),
      })),
      warnings: [...document.querySelectorAll('#warnings li')].map((e) => [e.dataset.warning, e.textContent]),
      status: document.querySelector('#put-status').textContent,
      note: document.querySelector('#put-note').textContent,
      sav: await fetched(document.querySelector('a#save-sav')),
      dsk: await fetched(document.querySelector('a#save-dsk')),
    };
  });
  for (const kind of ['sav', 'dsk']) {
    if (shown[kind]) shown[kind].bytes = Buffer.from(shown[kind].base64, 'base64');
  }
  shown.changes = nameStatus(shown.rows.map((row) => [row.path, row.change]));
  return shown;
}

const mtoolsEnv = { ...env, MTOOLS_SKIP_CHECK: '1' };

// The page's sav file applied by log2img to a copy of DSK: each of FILES
// (path: bytes, or null for a file that must not be there) as mtype
// shows it, and fsck.fat -n finding nothing.  Gives the disk's path.
function appliedNatively(sav, dsk, files) {
  const applied = native(env.LOG2IMG, sav, dsk, 'new.sav', 'game.dsk');
  assert.equal(applied.status, 0, applied.stderr);
  const image = join(mkdtempSync(join(scratch, 'applied-')), 'game.dsk');
  writeFileSync(image, applied.bytes);
  for (const [path, bytes] of Object.entries(files)) {
    const typed = spawnSync('mtype', ['-i', image, `::${path}`], { env: mtoolsEnv });
    if (bytes === null) {
      assert.notEqual(typed.status, 0, `${path} is on the disk`);
      continue;
    }
    assert.equal(typed.status, 0, `mtype ${path}: ${typed.stderr}`);
    assert.ok(typed.stdout.equals(bytes), `${path}: mtype shows ${typed.stdout.length} other bytes`);
  }
  const check = spawnSync('fsck.fat', ['-n', image], { encoding: 'utf8' });
  assert.equal(check.status, 0, `fsck.fat -n: ${check.stdout}${check.stderr}`);
  return image;
}

// savinfo on the page's sav file and the chosen disk: status 0, no
// warning, and the lines the page's list shows.
function assertSavinfoAgrees(sav, dsk, shown) {
  const said = savinfo(sav, dsk);
  assert.deepEqual([said.status, said.warnings], [0, []], 'savinfo');
  assert.deepEqual(shown.changes, said.changes, 'the page\'s list against savinfo\'s');
}

const mdirFree = (image) => Number(/([\d ]+) bytes free/.exec(
  spawnSync('mdir', ['-i', image, '::'], { env: mtoolsEnv, encoding: 'utf8' }).stdout)[1].replace(/ /g, ''));

describe(`files put on a disk, in ${browserName}`, { skip: noDiskTools }, () => {
  const disks = noDiskTools ? null : theDisks();
  const sav = disks && savOfChanges(disks.base, disks.session);
  const session = ['A\tNEW.TXT', 'A\tSAVES/SLOT2.DAT', 'M\tHISCORE.TXT', 'D\tOLD.TXT'];
  const fromComputer = (name, saved) => `From ${name} on this computer${saved ? `, saved as ${saved}` : ''}.`;

  test('into the root and a folder, named as DOS names them, one replaced, two deleted: log2img ' +
       'rebuilds them from the page\'s sav file', async () => {
    const notes = noise(3000, 41);
    const notes2 = noise(1500, 42);
    const readme = Buffer.from('a new readme\n');
    const slot = noise(9000, 43);
    const written = new Date(2024, 4, 6, 7, 8, 10);
    const page = await freshPage();
    await giveFiles(page, [{ name: 'game.dsk', bytes: disks.base, input: 'input#dsk-file' }], 'pick');
    assert.deepEqual(await page.$$eval('select#put-folder option', (o) => o.map((e) => [e.value, e.textContent])),
                     [['', 'The root folder'], ['SAVES', 'SAVES']]);
    await putInPage(page, '', [{ name: 'my notes.txt', bytes: notes, mtime: written },
                               { name: 'readme.txt', bytes: readme }, { name: 'EMPTY.TXT', bytes: Buffer.alloc(0) },
                               { name: 'program.basic', bytes: Buffer.from('10 PRINT "HI"\r\n') }]);
    assert.equal(await page.$eval('#put-status', (e) => e.textContent),
                 'Put MY_NOTES.TXT, README.TXT, EMPTY.TXT and PROGRAM.BAS on the disk.');
    // The same name again meets the file it was given: "~1".
    await putInPage(page, '', [{ name: 'my notes.txt', bytes: notes2 }]);
    await putInPage(page, 'SAVES', [{ name: 'Slot 2.dat', bytes: slot }]);
    // img2log takes the module's files: the changes so far are made again
    // before the next.
    assert.equal((await convert(page, 'button#capture')).download, 'game.sav');
    for (const path of ['HISCORE.TXT', 'PROGRAM.BAS']) {
      await page.click(`#files li[data-file="${path}"] button[data-action="delete"]`);
      await page.waitForSelector('body[data-state="ready"]');
    }
    const shown = await changesShown(page);
    assert.equal(shown.status, 'Deleted PROGRAM.BAS.');
    assert.deepEqual(shown.warnings, []);
    assert.deepEqual([...shown.changes].sort(), ['A\tEMPTY.TXT', 'A\tMY_NOTES.TXT', 'A\tMY_NOT~1.TXT',
      'A\tSAVES/SLOT_2.DAT', 'D\tHISCORE.TXT', 'M\tREADME.TXT']);
    const from = Object.fromEntries(shown.rows.map((row) => [row.path, row.from]));
    assert.deepEqual(from, {
      'MY_NOTES.TXT': fromComputer('my notes.txt', 'MY_NOTES.TXT'),
      'MY_NOT~1.TXT': fromComputer('my notes.txt', 'MY_NOT~1.TXT'),
      'SAVES/SLOT_2.DAT': fromComputer('Slot 2.dat', 'SLOT_2.DAT'),
      'README.TXT': `${fromComputer('readme.txt')} It replaced the file of that name.`,
      'EMPTY.TXT': `${fromComputer('EMPTY.TXT')} An empty file: it takes no room, only an entry in its folder.`,
      'HISCORE.TXT': '', 'OLD.TXT': '', 'SAVES/SLOT1.DAT': '',
    });
    assert.deepEqual(shown.rows.filter((row) => !row.deletes).map((row) => row.path), ['HISCORE.TXT']);
    assert.deepEqual([shown.sav.name, shown.dsk.name], ['game (with files).sav', 'game (with files).dsk']);

    const image = appliedNatively(shown.sav.bytes, disks.base, {
      'MY_NOTES.TXT': notes, 'MY_NOT~1.TXT': notes2, 'README.TXT': readme, 'EMPTY.TXT': Buffer.alloc(0),
      'SAVES/SLOT_2.DAT': slot, 'SAVES/SLOT1.DAT': Buffer.from('slot1\n'), 'HISCORE.TXT': null, 'PROGRAM.BAS': null,
    });
    assert.ok(readFileSync(image).equals(shown.dsk.bytes), 'the merged disk offered is not log2img\'s');
    assertSavinfoAgrees(shown.sav.bytes, disks.base, shown);
    // Dated as the computer's file was, in its local time.
    const listed = spawnSync('mdir', ['-i', image, '::MY_NOTES.TXT'], { env: mtoolsEnv, encoding: 'utf8' }).stdout;
    assert.match(listed, /MY_NOTES TXT +3 ?000 2024-05-06 +7:08/);
    await page.close();
  });

  test('on a disk with its sav file, dropped on the list: the new sav file holds both; undone; ' +
       'forgotten on another choice', async () => {
    const extra = noise(2500, 44);
    const page = await freshPage();
    await savCases(page, { name: 'SESSION.SAV', bytes: sav }, disks.base);
    const before = await changesShown(page);
    assert.deepEqual(before.changes, session);
    await page.select('select#put-folder', 'SAVES');
    await dropOnList(page, [{ name: 'extra.txt', bytes: extra }]);
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#sav-file').files[0].name,
                                                document.querySelector('#dsk-file').files[0].name]),
                     ['SESSION.SAV', 'game.dsk'], 'the drop went to the inputs');
    const shown = await changesShown(page);
    assert.deepEqual(shown.changes.filter((line) => line !== 'A\tSAVES/EXTRA.TXT'), session);
    assert.ok(shown.changes.includes('A\tSAVES/EXTRA.TXT'), shown.changes.join(' '));
    assert.deepEqual([shown.sav.name, shown.dsk.name], ['SESSION (with files).sav', 'game (with files).dsk']);
    appliedNatively(shown.sav.bytes, disks.base, {
      'SAVES/EXTRA.TXT': extra, 'HISCORE.TXT': disks.hiscore, 'NEW.TXT': Buffer.from('new\n'),
      'SAVES/SLOT2.DAT': Buffer.from('slot1\n'), 'OLD.TXT': null,
    });
    assertSavinfoAgrees(shown.sav.bytes, disks.base, shown);

    await page.click('#put-undo');
    await page.waitForSelector('body[data-state="ready"]');
    const undone = await changesShown(page);
    assert.deepEqual([undone.rows, undone.sav, undone.dsk], [before.rows, null, null]);
    assert.match(undone.status, /^Every change is undone/);

    await putInPage(page, 'SAVES', [{ name: 'extra.txt', bytes: extra }]);
    await setInput(page, '#sav-file', { name: 'again.sav', bytes: sav });
    const again = await changesShown(page);
    assert.deepEqual([again.rows, again.sav, again.dsk, again.status], [before.rows, null, null, '']);
    await page.close();
  });

  test('on an image cut short of its disk: a file that goes past its end is in the sav file whole', async () => {
    const dir = mkdtempSync(join(scratch, 'short-'));
    writeFileSync(join(dir, 'FIRST.BIN'), noise(200000, 50));
    mtools(dir, 'mformat', '-C', '-f', '720', '-i', 'short.dsk', '::');
    mtools(dir, 'mcopy', '-i', 'short.dsk', 'FIRST.BIN', '::');
    const image = readFileSync(join(dir, 'short.dsk')).subarray(0, 600 * SECTOR);
    const second = noise(200000, 51);
    const page = await freshPage();
    await giveFiles(page, [{ name: 'short.dsk', bytes: image, input: 'input#dsk-file' }], 'pick');
    await putInPage(page, '', [{ name: 'second.bin', bytes: second }]);
    const shown = await changesShown(page);
    assert.deepEqual([shown.changes, shown.warnings], [['A\tSECOND.BIN'], []]);
    appliedNatively(shown.sav.bytes, image, { 'FIRST.BIN': readFileSync(join(dir, 'FIRST.BIN')), 'SECOND.BIN': second });
    assertSavinfoAgrees(shown.sav.bytes, image, shown);
    await page.close();
  });

  test('the new files are never named as a file chosen', async () => {
    const page = await freshPage();
    await savCases(page, { name: 'a.sav', bytes: Buffer.alloc(0) }, { name: 'a (with files).sav', bytes: disks.base });
    await putInPage(page, '', [{ name: 'x.txt', bytes: Buffer.from('x') }]);
    const shown = await changesShown(page);
    assert.deepEqual([shown.sav.name, shown.dsk.name], ['a (with files 2).sav', 'a (with files) (with files).sav']);
    await page.close();
  });

  // A disk nearly full, one whose root folder is full (111 files and a
  // folder: 112 entries), and a damaged one.
  function refusingDisks() {
    const dir = mkdtempSync(join(scratch, 'refusing-'));
    writeFileSync(join(dir, 'FILL.BIN'), noise(650000, 45));
    mtools(dir, 'mformat', '-C', '-f', '720', '-i', 'full.dsk', '::');
    mtools(dir, 'mcopy', '-i', 'full.dsk', 'FILL.BIN', '::');
    const names = Array.from({ length: 111 }, (_, i) => `F${String(i + 1).padStart(3, '0')}.TXT`);
    for (const name of names) writeFileSync(join(dir, name), '');
    mtools(dir, 'mformat', '-C', '-f', '720', '-i', 'root.dsk', '::');
    mtools(dir, 'mcopy', '-i', 'root.dsk', ...names, '::');
    mtools(dir, 'mmd', '-i', 'root.dsk', '::SUB');
    return { full: readFileSync(join(dir, 'full.dsk')), fullFree: mdirFree(join(dir, 'full.dsk')),
             root: readFileSync(join(dir, 'root.dsk')), damaged: damagedDisk().image };
  }

  const refusing = noDiskTools ? null : refusingDisks();
  const small = Buffer.from('small\n');
  const refusals = refusing && [
    { name: 'a file larger than the room left, with one that fits', dsk: refusing.full, folder: '',
      files: [{ name: 'big.bin', bytes: noise(200000, 46) }, { name: 'small.txt', bytes: small }],
      kind: 'no-room', says: `Not enough room: big.bin (as BIG.BIN) was not put on the disk: it needs 200,704 ` +
        `bytes of room, and the disk has ${refusing.fullFree.toLocaleString('en')} bytes free.`,
      status: 'Put SMALL.TXT on the disk. One change was refused: see the warnings above.',
      changes: ['A\tSMALL.TXT'], kept: { 'SMALL.TXT': small, 'BIG.BIN': null } },
    { name: 'a file larger than any disk', dsk: refusing.full, folder: '',
      files: [{ name: 'huge.bin', bytes: noise(3000000, 47) }],
      kind: 'no-room',
      says: /^Not enough room: huge\.bin \(as HUGE\.BIN\) was not put on the disk: it needs 3,000,000 bytes of room/,
      status: 'One change was refused: see the warnings above.', changes: [] },
    { name: 'a full root folder, then the file into a folder', dsk: refusing.root, folder: '',
      files: [{ name: 'one.txt', bytes: small }],
      kind: 'root-full', says: 'The root folder is full: one.txt (as ONE.TXT) was not put on the disk: the root ' +
        'folder is full: it holds no more entries, and cannot grow. Put it into a folder instead, or delete a file ' +
        'from the root folder first.',
      status: 'One change was refused: see the warnings above.', changes: [],
      then: { folder: 'SUB', changes: ['A\tSUB/ONE.TXT'], kept: { 'SUB/ONE.TXT': small, 'ONE.TXT': null } } },
    { name: 'a damaged disk, files dropped on its list', dsk: refusing.damaged, drop: true,
      files: [{ name: 'one.txt', bytes: small }],
      kind: 'damaged', says: 'A damaged disk: Files cannot be put on this disk: the disk\'s file system is ' +
        'damaged, and nothing is written into it.', changes: [] },
    { name: 'an image longer than any floppy, files dropped on its list', drop: true,
      dsk: Buffer.concat([disks.base, Buffer.alloc(3 * 2 ** 20 - DISK)]), files: [{ name: 'one.txt', bytes: small }],
      kind: 'too-long', says: 'A disk longer than a floppy: Files can be put only on a disk as long as a floppy, ' +
        '2,949,120 bytes at most: this one is longer.', changes: [] },
  ];

  for (const row of refusals || []) {
    test(`refused in words: ${row.name}`, async () => {
      const page = await freshPage();
      await giveFiles(page, [{ name: 'game.dsk', bytes: row.dsk, input: 'input#dsk-file' }], 'pick');
      const before = await reportShown(page);
      if (row.drop) await dropOnList(page, row.files);
      else await putInPage(page, row.folder, row.files);
      const shown = await changesShown(page);
      const refusal = shown.warnings.filter(([kind]) => kind === row.kind);
      assert.equal(refusal.length, 1, JSON.stringify(shown.warnings));
      if (typeof row.says === 'string') assert.equal(refusal[0][1], row.says);
      else assert.match(refusal[0][1], row.says);
      assert.deepEqual(shown.changes, row.changes);
      if (row.drop) {
        // Nothing is offered to put files on it, and the note says why.
        assert.equal(await page.$eval('#dsk-file', (i) => i.files[0].name), 'game.dsk');
        assert.equal(await page.$eval('#put-box', (e) => e.hidden), true);
        assert.equal(shown.note, row.says.slice(row.says.indexOf(': ') + 2));
        await page.close();
        return;
      }
      assert.equal(shown.status, row.status);
      if (row.changes.length === 0) {
        assert.deepEqual([shown.sav, shown.dsk, shown.rows.length], [null, null, before.files.length]);
      } else {
        appliedNatively(shown.sav.bytes, row.dsk, row.kept);
        assertSavinfoAgrees(shown.sav.bytes, row.dsk, shown);
      }
      if (row.then) {
        await putInPage(page, row.then.folder, row.files);
        const then = await changesShown(page);
        assert.deepEqual([then.changes, then.warnings], [row.then.changes, []]);
        appliedNatively(then.sav.bytes, row.dsk, row.then.kept);
        assertSavinfoAgrees(then.sav.bytes, row.dsk, then);
      }
      await page.close();
    });
  }

  for (const [view, viewport] of VIEWS) {
    test(`on a ${view}: names as DOS makes them and a refusal, in words`, async () => {
      const page = await freshPage(pageUrl, viewport);
      await giveFiles(page, [{ name: 'game.dsk', bytes: disks.base, input: 'input#dsk-file' }], 'pick');
      // The refusals shown are the last step's.
      await putInPage(page, 'SAVES', [{ name: 'empty.dat', bytes: Buffer.alloc(0) }]);
      await putInPage(page, '', [{ name: 'my notes.txt', bytes: noise(3000, 48) },
                                 { name: 'Le Café.basic', bytes: Buffer.from('10 END\r\n') },
                                 { name: 'huge.bin', bytes: noise(3000000, 49) }]);
      const shown = await changesShown(page);
      assert.deepEqual(shown.warnings.map(([kind]) => kind), ['no-room']);
      assert.equal(shown.rows.find((row) => row.path === 'LE_CAF_.BAS').from,
                   fromComputer('Le Café.basic', 'LE_CAF_.BAS'));
      // Every control of the list and of the changes has a name.
      const unnamed = await page.$$eval('#files-section input, #files-section select, #files-section button',
        (controls) => controls.filter((c) => (c.labels ? c.labels.length === 0 : true) && !c.textContent.trim() &&
                                             !c.getAttribute('aria-label')).map((c) => c.outerHTML));
      assert.deepEqual(unnamed, []);
      const overflow = await overflowOf(page);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the ${view}'s screen`);
      if (pictures) await pictureOfList(page, `${browserName}-put-files-${view}`);
      await page.close();
    });
  }
});

describe(`a long list, and memory given back, in ${browserName}`, { skip: !hasMtools && 'no mtools' }, () => {
  // 5,000 empty files in 50 folders, and 6 with bytes in the root.
  function manyFiles() {
    const dir = mkdtempSync(join(scratch, 'many-'));
    const tree = join(dir, 'tree');
    for (let d = 0; d < 50; ++d) {
      const folder = join(tree, `D${String(d).padStart(2, '0')}`);
      mkdirSync(folder, { recursive: true });
      for (let f = 0; f < 100; ++f) writeFileSync(join(folder, `F${String(f).padStart(3, '0')}.TXT`), '');
    }
    for (let r = 1; r <= 6; ++r) writeFileSync(join(tree, `R${r}.TXT`), `${r}\n`.repeat(300 * r));
    mtools(dir, 'mformat', '-C', '-f', '720', '-i', 'many.dsk', '::');
    mtools(tree, 'mcopy', '-s', '-i', join(dir, 'many.dsk'), ...readdirSync(tree), '::');
    return readFileSync(join(dir, 'many.dsk'));
  }

  test('5,006 files are all listed, and a row far down lights its sectors', async () => {
    const image = manyFiles();
    for (const [view, viewport] of VIEWS) {
      const page = await freshPage(pageUrl, viewport);
      await giveFiles(page, [{ name: 'many.dsk', bytes: image, input: 'input#dsk-file' }], 'pick');
      assert.equal(await page.evaluate(() => document.querySelectorAll('#files li').length), 5006);
      if (pictures) {
        await page.evaluate(async () => {
          document.querySelector('#report-heading').scrollIntoView();
          await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        });
        await page.screenshot({ path: join(pictures, `${browserName}-many-files-${view}.png`) });
      }
      // Scrolled to first, as a person does: rows off screen are laid out
      // only when they come into view, and a click aimed before that
      // could land elsewhere.
      await page.evaluate(async () => {
        document.querySelector('#files li[data-file="R6.TXT"]').scrollIntoView({ block: 'center' });
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      });
      await page.click('#files li[data-file="R6.TXT"] .file-pick');
      assert.equal(await page.$eval('#map-lit', (e) => e.textContent), 'Lit: the 8 sectors of R6.TXT.', view);
      const overflow = await overflowOf(page);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the ${view}'s screen`);
      await page.close();
    }
  });

  test('a conversion gives back the memory it took', async () => {
    // Each instance of the module the page makes, with its memory.
    const watch = () => {
      const Instance = WebAssembly.Instance;
      window.memories = [];
      WebAssembly.Instance = function (module, imports) {
        const instance = new Instance(module, imports);
        window.memories.push(instance.exports.memory);
        return instance;
      };
      WebAssembly.Instance.prototype = Instance.prototype;
    };
    const page = await freshPage(pageUrl, undefined, watch);
    await giveFiles(page, [{ name: 'far.sav', bytes: records([1, 140000]) },
                           { name: 'disk.dsk', bytes: disk }], 'drop');
    await page.click('button#apply');
    await page.waitForSelector('body[data-state="ready"]');
    // The result is looked at where it is: 72 MB is too much to carry out.
    const length = await page.evaluate(async () =>
      (await (await fetch(document.querySelector('a#result').href)).blob()).size);
    assert.equal(length, 140001 * SECTOR);
    const sizes = await page.evaluate(() => window.memories.map((m) => m.buffer.byteLength));
    assert.ok(sizes.length >= 2 && sizes.at(-2) > length, `the apply ran in no module of its own: ${sizes}`);
    assert.ok(sizes.at(-1) < 64 * 2 ** 20, `the module still holds ${sizes.at(-1)} bytes`);
    // And the page goes on from there, in the fresh module.
    const small = records([9, 10]);
    await setInput(page, '#sav-file', { name: 'small.sav', bytes: small });
    assertSameAsProgram(await convert(page, 'button#apply'), native(env.LOG2IMG, small, disk, 'small.sav', 'disk.dsk'),
                        'disk (merged).dsk');
    await page.close();
  });
});

describe(`no script but the page's own, in ${browserName}`, () => {
  const policyOf = (html) => /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)[1];
  const scriptSources = (policy) => policy.split(';').map((p) => p.trim().split(/\s+/))
    .find(([name]) => name === 'script-src').slice(1);

  test('neither page lets inline script run; the single-file page names its one script by its hash', () => {
    const single = readFileSync(env.SAVTOOLS_PAGE, 'utf8');
    const split = readFileSync(join(env.SAVTOOLS_SITE, 'index.html'), 'utf8');
    assert.deepEqual(scriptSources(policyOf(split)), ["'self'", "'wasm-unsafe-eval'"]);
    const inline = /<script>([\s\S]*?)<\/script>/.exec(single)[1];
    const hash = createHash('sha256').update(inline, 'utf8').digest('base64');
    assert.deepEqual(scriptSources(policyOf(single)), ["'self'", `'sha256-${hash}'`, "'wasm-unsafe-eval'"]);
  });

  test('markup with a script in it does nothing, in either page', async () => {
    const server = await serve(env.SAVTOOLS_SITE);
    try {
      for (const url of [pageUrl, server.url]) {
        const page = await freshPage(url);
        const ran = await page.evaluate(async () => {
          window.ran = [];
          const box = document.createElement('div');
          box.innerHTML = '<img src="data:," onload="window.ran.push(1)" onerror="window.ran.push(2)">' +
            '<button onclick="window.ran.push(3)">x</button>';
          document.body.append(box);
          const script = document.createElement('script');
          script.textContent = 'window.ran.push(4)';
          document.body.append(script);
          box.querySelector('button').click();
          await new Promise((done) => setTimeout(done, 200));
          return window.ran;
        });
        assert.deepEqual(ran, [], url);
        await page.close();
      }
    } finally {
      server.close();
    }
  });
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

describe(`the page's script, in ${browserName}`, () => {
  // The record layout, the disk's geometry and the programs' rules are
  // the module's: the script asks it, and holds none of their numbers.
  test('holds none of the record format\'s or the disks\' numbers', () => {
    const script = readFileSync(join(env.SAVTOOLS_SITE, 'savtools.js'), 'utf8');
    assert.deepEqual(script.match(/\b(512|516|1439|1440|5760|737280|2949120)\b/g), null);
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


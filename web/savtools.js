// The page around the module: files in, the programs' own conversion
// routines run, the result out as a download.  Nothing here reads or
// writes the record layout; the module does, with the programs' code.
'use strict';
(() => {
  // The map's disk: 720 KB, 80 tracks of 2 sides of 9 sectors.  The
  // module, which owns the record layout, must agree (checked at load).
  const TRACKS = 80;
  const SIDES = 2;
  const SECTORS_PER_TRACK = 9;
  const SECTORS = TRACKS * SIDES * SECTORS_PER_TRACK;
  const SAV = 0;
  const DSK = 1;
  // The largest result the page offers.  Chromium cancels the download
  // of a Blob of about 600 MB and more (400 MB saves), and the module's
  // memory is 32-bit; a larger result is left to the programs.
  const LARGEST_RESULT = 400 * 2 ** 20;
  // The first bytes of an image (every floppy whole) are read as soon as
  // it is chosen, for the file report; the rest when needed.
  const READ_AHEAD = 16 * 2 ** 20;

  const ui = {};
  for (const id of ['sav-file', 'dsk-file', 'apply', 'capture', 'message', 'explanation',
                    'result', 'summary', 'sector-map', 'sector-detail', 'sav-note', 'dsk-note', 'files',
                    'files-note', 'warnings', 'map-lit', 'conversion-outcome']) {
    ui[id.replace(/-(.)/g, (_, c) => c.toUpperCase())] = document.getElementById(id);
  }

  let wasm = null;
  let layout = null;  // the module's sizes: sector, record, header, capture
  // How a conversion ended: the module's values of its Outcome.
  const OUTCOME = { done: 0, notOpened: 1, refused: 2, readFailed: 3, writeFailed: 4 };
  let survey = null;  // of the chosen sav file, which it names as .file
  let report = null;  // what the sav file does to the image's files
  // The sav file whose bytes the module holds (NO_SAV: an empty one), so
  // that applying it reads it no second time; capturing replaces it.
  const NO_SAV = {};
  let moduleSav = null;
  // The pair whose merged image the module's image file holds.
  let merged = null;
  let imageRead = null;  // { file, bytes: a promise of its first READ_AHEAD bytes }
  let pending = 0;  // file reads and conversions under way
  let resultUrl = null;
  // Each choice of a file is a new turn.  Work begun before stops at its
  // next step, before it writes any state, so that what the page shows
  // and applies is always what the inputs show: a conversion or a report
  // stops at any newer choice, a survey at a newer sav file.
  const turns = { choice: 0, sav: 0 };
  const stamp = (kind) => {
    const at = turns[kind];
    return () => turns[kind] === at;
  };

  // Thousands marked by hand: the first use of the locale's number format
  // costs more than the whole conversion of a disk.
  const number = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  const plural = (n, one, many) => `${number(n)} ${n === 1 ? one : many}`;
  const setState = (state) => { document.body.dataset.state = state; };

  // ---- the module ----

  function decodeBase64(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The single-file page carries the module; the split one fetches it,
  // as bytes, so any MIME type the server sends will do.
  async function moduleBytes() {
    const inline = document.getElementById('savtools-module');
    if (inline) return decodeBase64(inline.textContent);
    const response = await fetch('savtools.wasm');
    if (!response.ok) throw new Error(`savtools.wasm: ${response.status}`);
    return response.arrayBuffer();
  }

  async function loadModule() {
    const { instance } = await WebAssembly.instantiate(await moduleBytes(), {});
    wasm = instance.exports;
    wasm._initialize();
    layout = {
      sector: wasm.savtools_sector_size(),
      record: wasm.savtools_record_size(),
      header: wasm.savtools_header_size(),
      captureRead: wasm.savtools_capture_read_size(),
    };
    if (wasm.savtools_image_sectors() !== SECTORS) throw new Error('the module is for another disk');
  }

  // A fresh view each time: a view of the memory goes stale when it grows.
  // Addresses past 2 GB come back negative unless made unsigned.
  const memoryBytes = (at, length) => new Uint8Array(wasm.memory.buffer, at >>> 0, length >>> 0);

  function readAhead() {
    const dsk = ui.dskFile.files[0];
    imageRead = dsk ? { file: dsk, bytes: dsk.slice(0, READ_AHEAD).arrayBuffer() } : null;
    // A failed read is reported when the bytes are asked for.
    if (imageRead) imageRead.bytes.catch(() => {});
  }

  // A browser may hand over fewer bytes than a file holds while it
  // reports the right size (Firefox, past 4 GiB): that is a failure.
  function checkRead(file, expected, got) {
    if (got === expected) return;
    throw new Error(`the browser gave ${plural(got, 'byte', 'bytes')} of ${file.name}, where ` +
      `${plural(expected, 'byte was', 'bytes were')} to be read`);
  }

  // The first LENGTH bytes of FILE (all of it when shorter).
  async function readBytes(file, length) {
    const expected = Math.min(length, file.size);
    const ahead = imageRead && imageRead.file === file && expected <= READ_AHEAD;
    const buffer = await (ahead ? imageRead.bytes : file.slice(0, length).arrayBuffer());
    const bytes = new Uint8Array(buffer, 0, Math.min(expected, buffer.byteLength));
    checkRead(file, expected, bytes.length);
    return bytes;
  }

  // Waits for PROMISE on behalf of work that is current while FRESH()
  // holds; stops the work (busyWith says nothing of it) when it no longer
  // does.
  class Superseded extends Error {}

  async function still(fresh, promise) {
    const value = await promise;
    if (!fresh()) throw new Superseded();
    return value;
  }

  // Puts BYTES into the module's file WHICH, with room to grow to
  // CAPACITY.  False when the memory cannot be had.
  function putBytes(which, bytes, capacity) {
    if (which === DSK) merged = null;
    if (which === SAV) moduleSav = null;
    const at = wasm.savtools_create_file(which, bytes.length, Math.max(bytes.length, capacity));
    if (at === 0) return false;
    memoryBytes(at, bytes.length).set(bytes);
    return true;
  }

  // The chosen sav file (an empty one when none is) into the module,
  // unless it is there already.  False when the memory cannot be had.
  async function loadSav(fresh, sav) {
    const wanted = sav || NO_SAV;
    if (moduleSav === wanted) return true;
    const bytes = sav ? await still(fresh, readBytes(sav, sav.size)) : new Uint8Array(0);
    if (!putBytes(SAV, bytes, 0)) return false;
    moduleSav = wanted;
    return true;
  }

  function programMessage() {
    const length = wasm.savtools_message_length();
    return new TextDecoder().decode(memoryBytes(wasm.savtools_message(), length));
  }

  // ---- outcome and result ----

  function clearOutcome() {
    if (resultUrl) URL.revokeObjectURL(resultUrl);
    resultUrl = null;
    ui.result.removeAttribute('href');
    ui.result.removeAttribute('download');
    ui.message.textContent = '';
    ui.explanation.textContent = '';
  }

  // The result under a name of its own, beside the files chosen.
  function offer(which, name, done) {
    const size = wasm.savtools_file_size(which);
    const blob = new Blob([memoryBytes(wasm.savtools_file_data(which), size)],
                          { type: 'application/octet-stream' });
    resultUrl = URL.createObjectURL(blob);
    ui.result.textContent = `Save ${name} (${plural(size, 'byte', 'bytes')})`;
    ui.result.download = name;
    ui.result.href = resultUrl;
    ui.explanation.textContent = `Done. ${done} The files you chose are unchanged.`;
  }

  function fail(message, explanation) {
    ui.message.textContent = message;
    ui.explanation.textContent = explanation;
  }

  function whatFailed(outcome, readError) {
    if (outcome === OUTCOME.readFailed) return readError;
    if (outcome === OUTCOME.writeFailed) return NO_MEMORY;
    return 'The conversion could not open its files.';
  }

  const NO_MEMORY = 'The result did not fit in the memory this browser gives the page; ' +
    'nothing is offered to save.';

  function tooLarge(what) {
    fail('', `${what} That is more than a browser can save from this page. ` +
      'Use the log2img program instead: on disk it writes such an image as a sparse file.');
  }

  // "game.dsk" gives "game (merged).dsk": never the original's own name.
  const mergedName = (name) => name.replace(/(\.[^.]*)?$/, ' (merged)$1');

  // ---- the two conversions ----

  // log2img on the chosen pair, in the module, unless its image file holds
  // the result already.  True when it does; otherwise the page has said why.
  async function merge(fresh) {
    const sav = ui.savFile.files[0];
    const dsk = ui.dskFile.files[0];
    const surveyed = survey;
    if (merged && merged.sav === sav && merged.dsk === dsk) return true;
    if (dsk.size > LARGEST_RESULT) {
      tooLarge(`The image itself is ${plural(dsk.size, 'byte', 'bytes')} long.`);
      return false;
    }
    const needed = sav ? wasm.savtools_image_size_after(dsk.size) : dsk.size;
    if (needed > LARGEST_RESULT) {
      tooLarge(`Its record for sector ${number(surveyed.largest)} would make the image ` +
        `${plural(needed, 'byte', 'bytes')} long.`);
      return false;
    }
    if (!await loadSav(fresh, sav)) {
      tooLarge('The sav file does not fit.');
      return false;
    }
    const bytes = await still(fresh, readBytes(dsk, dsk.size));
    if (!putBytes(DSK, bytes, needed)) {
      tooLarge(`The sav file and an image of ${plural(needed, 'byte', 'bytes')} together do not fit.`);
      return false;
    }
    const outcome = wasm.savtools_apply();
    if (outcome === OUTCOME.done) {
      merged = { sav, dsk };
      return true;
    }
    fail(programMessage(), whatFailed(outcome,
      `The sav file ends inside a record: its last ${plural(surveyed.trailing, 'byte is', 'bytes are')} ` +
      `not a whole ${layout.record}-byte record, so log2img stops there and nothing is offered to save.`));
    return false;
  }

  async function apply(fresh) {
    if (!await merge(fresh)) return;
    const dsk = ui.dskFile.files[0];
    const name = mergedName(dsk.name);
    offer(DSK, name, `${name} is the new image, with the sav file applied.`);
  }

  // img2log reads no more than the first 1440 sectors, so no more is
  // loaded.
  async function capture(fresh) {
    const dsk = ui.dskFile.files[0];
    wasm.savtools_remove_files();
    moduleSav = null;
    merged = null;
    const bytes = await still(fresh, readBytes(dsk, layout.captureRead));
    if (!putBytes(DSK, bytes, 0)) {
      fail('', NO_MEMORY);
      return;
    }
    const outcome = wasm.savtools_capture();
    if (outcome === OUTCOME.done) {
      const name = `${dsk.name.replace(/\.[^.]*$/, '')}.sav`;
      offer(SAV, name, `${name} is the new sav file, made from the image.`);
      return;
    }
    fail(programMessage(), whatFailed(outcome,
      `The image is shorter than 720 KB: it holds ${plural(dsk.size, 'byte', 'bytes')}, and a sav ` +
      `file takes its first ${number(layout.captureRead)} (${SECTORS} sectors of ${layout.sector} bytes). ` +
      'Nothing is offered to save.'));
  }

  // Runs WORK with the buttons held off; the page is ready again (and
  // says so in body[data-state]) when nothing is left under way.  Work
  // that a newer choice has superseded ends without a word.
  async function busyWith(fresh, work, failure, { clears = true } = {}) {
    ++pending;
    setState('busy');
    updateButtons();
    if (clears) clearOutcome();
    try {
      await work();
    } catch (error) {
      if (fresh() && !(error instanceof Superseded)) failure(error);
    } finally {
      --pending;
      updateButtons();
      if (pending === 0) setState('ready');
    }
  }

  const readFailure = (error) =>
    fail('', `The browser could not read a file (${error.message}); nothing is offered to save.`);

  // A conversion ends with its outcome and its Save in view, on a phone too.
  async function run(conversion) {
    const fresh = stamp('choice');
    await busyWith(fresh, () => conversion(fresh), readFailure);
    if (fresh()) ui.conversionOutcome.scrollIntoView({ block: 'nearest' });
  }

  function updateButtons() {
    const sav = ui.savFile.files[0];
    const dsk = ui.dskFile.files.length > 0;
    ui.apply.disabled = !wasm || pending > 0 || !dsk || !survey || survey.file !== sav;
    ui.capture.disabled = !wasm || pending > 0 || !dsk;
    for (const button of ui.files.querySelectorAll('button.file-save')) button.disabled = pending > 0;
  }

  // ---- the sector map ----

  const cells = [];
  const drawnCounts = new Array(SECTORS).fill(-1);
  let activeCell = 0;

  const place = (sector) => ({
    track: Math.floor(sector / (SECTORS_PER_TRACK * SIDES)),
    side: Math.floor(sector / SECTORS_PER_TRACK) % SIDES,
    sector: (sector % SECTORS_PER_TRACK) + 1,
  });

  function describeSector(sector) {
    const where = place(sector);
    const count = survey ? survey.counts[sector] : 0;
    return `Sector ${sector}: track ${where.track}, side ${where.side}, sector ${where.sector}; ` +
      (count === 0 ? 'not written' : `written by ${count} ${count === 1 ? 'record' : 'records'}`);
  }

  function buildMap() {
    for (let track = 0; track < TRACKS; ++track) {
      const row = document.createElement('div');
      row.className = 'track';
      row.setAttribute('role', 'row');
      const label = document.createElement('span');
      label.className = 'track-label';
      label.setAttribute('role', 'rowheader');
      label.textContent = `T${String(track).padStart(2, '0')}`;
      label.title = `Track ${track}`;
      row.append(label);
      for (let side = 0; side < SIDES; ++side) {
        const group = document.createElement('span');
        group.className = 'side';
        for (let i = 0; i < SECTORS_PER_TRACK; ++i) {
          const cell = document.createElement('span');
          cell.className = 'cell';
          cell.setAttribute('role', 'gridcell');
          cell.tabIndex = -1;
          cell.dataset.sector = String(cells.length);
          cells.push(cell);
          group.append(cell);
        }
        row.append(group);
      }
      ui.sectorMap.append(row);
    }
    cells[0].tabIndex = 0;
    ui.sectorMap.addEventListener('mouseover', (event) => showSector(event.target));
    ui.sectorMap.addEventListener('focusin', (event) => showSector(event.target));
    ui.sectorMap.addEventListener('mouseleave', hideSector);
    ui.sectorMap.addEventListener('focusout', hideSector);
    ui.sectorMap.addEventListener('click', (event) => {
      if (event.target.dataset.sector !== undefined) moveTo(Number(event.target.dataset.sector));
    });
    ui.sectorMap.addEventListener('keydown', moveInMap);
  }

  // The detail stands beside the cell it tells of, below it or, at the
  // foot of the screen, above it; never past the screen's sides.
  function showSector(element) {
    if (!element.dataset || element.dataset.sector === undefined) return;
    ui.sectorDetail.textContent = describeSector(Number(element.dataset.sector));
    const cell = element.getBoundingClientRect();
    const box = ui.sectorDetail.parentElement.getBoundingClientRect();
    const tip = ui.sectorDetail.getBoundingClientRect();
    const below = cell.bottom + 6 + tip.height <= innerHeight;
    const top = below ? cell.bottom + 6 : cell.top - 6 - tip.height;
    const left = Math.max(4, Math.min(cell.left, document.documentElement.clientWidth - tip.width - 4));
    ui.sectorDetail.style.top = `${top - box.top}px`;
    ui.sectorDetail.style.left = `${left - box.left}px`;
  }

  // Kept while the pointer or the focus is still in the map.
  function hideSector() {
    requestAnimationFrame(() => {
      if (ui.sectorMap.matches(':hover') || ui.sectorMap.contains(document.activeElement)) return;
      ui.sectorDetail.textContent = '';
    });
  }

  const MOVES = {
    ArrowLeft: -1, ArrowRight: 1, ArrowUp: -SECTORS_PER_TRACK * SIDES,
    ArrowDown: SECTORS_PER_TRACK * SIDES, Home: -SECTORS, End: SECTORS,
  };

  // The map is one stop in the tab order; the arrow keys move on from the
  // cell last clicked or reached.
  function moveTo(sector) {
    cells[activeCell].tabIndex = -1;
    cells[activeCell].classList.remove('active');
    activeCell = sector;
    cells[sector].tabIndex = 0;
    cells[sector].classList.add('active');
    cells[sector].focus();
  }

  function moveInMap(event) {
    if (!(event.key in MOVES)) return;
    event.preventDefault();
    moveTo(Math.min(SECTORS - 1, Math.max(0, activeCell + MOVES[event.key])));
  }

  // Only the cells whose count changed are touched.
  function drawMap() {
    for (let sector = 0; sector < SECTORS; ++sector) {
      const count = survey ? survey.counts[sector] : 0;
      if (count === drawnCounts[sector]) continue;
      drawnCounts[sector] = count;
      const cell = cells[sector];
      cell.dataset.count = String(Math.min(count, 3));
      cell.textContent = count === 0 ? '' : count < 10 ? String(count) : '+';
      cell.setAttribute('aria-label', describeSector(sector));
    }
    ui.sectorMap.dataset.counts = survey ? survey.counts.join(',') : '';
    ui.sectorDetail.textContent = '';
  }

  function summarize() {
    const s = survey;
    const headline = `${plural(s.records, 'record writes', 'records write')} ` +
      `${plural(s.distinct, 'distinct sector', 'distinct sectors')}.`;
    const parts = [headline];
    if (s.pastDisk > 0) {
      parts.push(`${plural(s.pastDisk, 'record falls', 'records fall')} past sector 1439, ` +
        `outside the map; the largest sector is ${number(s.largest)}, so log2img makes the ` +
        `image at least ${plural(wasm.savtools_image_size_after(0), 'byte', 'bytes')} long.`);
    } else {
      parts.push('None falls past sector 1439.');
    }
    if (s.trailing >= layout.header) {
      parts.push(`The file ends inside a record (${plural(s.trailing, 'byte', 'bytes')} over): ` +
        'log2img would apply the records before it and then fail with "Read error.".');
    } else if (s.trailing > 0) {
      parts.push(`${plural(s.trailing, 'stray byte', 'stray bytes')} after the last record ` +
        'cannot hold a sector number; log2img drops them.');
    }
    ui.summary.textContent = parts.join(' ');
    ui.savNote.textContent = `${headline} The sectors are drawn below.`;
  }

  // The survey's words, as module.cpp lays them out (and checks).
  function readSurvey(sav) {
    const words = new Uint32Array(wasm.memory.buffer, wasm.savtools_survey_result() >>> 0, SECTORS + 5);
    return {
      file: sav,
      counts: Array.from(words.subarray(0, SECTORS)),
      records: words[SECTORS], distinct: words[SECTORS + 1], pastDisk: words[SECTORS + 2],
      largest: words[SECTORS + 3], trailing: words[SECTORS + 4],
    };
  }

  // ---- what the sav file does to the disk's files ----

  const WARNING_TITLES = {
    'blank-image': 'Blank image:',
    'other-disk': 'Another disk:',
    swapped: 'Swapped files:',
    'not-a-sav': 'Not a sav file:',
    'not-a-disk': 'Not a disk image:',
  };

  // The report's sentences are written for a line of savinfo's.
  const sentence = (text) => `${text.charAt(0).toUpperCase()}${text.slice(1)}.`;

  // The report of the chosen pair, made as soon as both are in, or of the
  // image alone (so that an image that is no disk is said at once).
  async function makeReport(fresh) {
    const sav = ui.savFile.files[0];
    const dsk = ui.dskFile.files[0];
    // A sav file still being surveyed makes the report when it is done.
    if (!dsk || (sav && (!survey || survey.file !== sav))) return;
    if (!await loadSav(fresh, sav)) return;
    const head = await still(fresh, readBytes(dsk, READ_AHEAD));
    if (!putBytes(DSK, head, 0) || wasm.savtools_report(dsk.size) === 0) {
      ui.filesNote.textContent = 'The files of this disk could not be listed: the browser gave the ' +
        'page too little memory.';
      return;
    }
    const json = memoryBytes(wasm.savtools_report_json(), wasm.savtools_report_json_length());
    report = JSON.parse(new TextDecoder().decode(json));
    drawReport();
  }

  const size = (n) => (n === null ? 'none' : plural(n, 'byte', 'bytes'));

  function describeChange(file) {
    switch (file.change) {
      case 'added': return `added, ${size(file.after)}`;
      case 'deleted': return `deleted, was ${size(file.before)}`;
      case 'changed': return `changed, ${size(file.before)} before, ${size(file.after)} after`;
      default: return `unchanged, ${size(file.after)}`;
    }
  }

  function areasWritten(areas) {
    const named = [['boot', 'the boot sector'], ['fats', 'the FATs'], ['directories', 'the directories']]
      .filter(([key]) => areas[key]).map(([, words]) => words);
    if (areas.unowned > 0) named.push(plural(areas.unowned, 'sector in no file', 'sectors in no file'));
    if (named.length === 0) return '';
    const list = named.length === 1 ? named[0]
      : `${named.slice(0, -1).join(', ')} and ${named[named.length - 1]}`;
    return `Besides files, the sav file writes ${list}.`;
  }

  function drawWarnings() {
    ui.warnings.replaceChildren();
    for (const warning of report ? report.warnings : []) {
      const item = document.createElement('li');
      item.dataset.warning = warning.kind;
      const title = document.createElement('strong');
      title.textContent = WARNING_TITLES[warning.kind] || 'Warning.';
      item.append(title, ' ', sentence(warning.text));
      if (warning.kind === 'swapped') {
        const swap = document.createElement('button');
        swap.type = 'button';
        swap.textContent = 'Swap the two files';
        swap.addEventListener('click', swapFiles);
        item.append(' ', swap);
      }
      ui.warnings.append(item);
    }
  }

  function drawFiles() {
    ui.files.replaceChildren();
    lightSectors(null);
    if (!report) {
      ui.filesNote.textContent = 'Choose an image and a sav file to see what the sav file does ' +
        'to each file of the disk.';
      return;
    }
    if (!report.filesystem) {
      ui.filesNote.textContent = sentence(report.note);
      return;
    }
    ui.filesNote.textContent = report.files.length === 0
      ? `The disk holds no file. ${areasWritten(report.areas)}`
      : `Changed files first. Select a file to light its sectors in the map. ${areasWritten(report.areas)}`;
    for (const file of report.files) ui.files.append(fileItem(file));
  }

  function fileItem(file) {
    const item = document.createElement('li');
    item.dataset.file = file.path;
    item.dataset.change = file.change;
    const pick = document.createElement('button');
    pick.type = 'button';
    pick.className = 'file-pick';
    pick.setAttribute('aria-pressed', 'false');
    const path = document.createElement('span');
    path.className = 'path';
    path.textContent = file.path;
    const change = document.createElement('span');
    change.className = 'change';
    change.textContent = describeChange(file);
    pick.append(path, ' ', change);
    pick.addEventListener('click', () => pickFile(item, file));
    item.append(pick);
    if (file.change !== 'deleted') {
      const save = document.createElement('button');
      save.type = 'button';
      save.className = 'file-save';
      save.textContent = 'Save';
      save.setAttribute('aria-label', `Save ${file.path} from the merged disk`);
      save.addEventListener('click', () => saveFile(file));
      item.append(save);
    }
    return item;
  }

  function lightSectors(sectors) {
    for (const cell of ui.sectorMap.querySelectorAll('.lit')) cell.classList.remove('lit');
    for (const sector of sectors || []) {
      if (sector < SECTORS) cells[sector].classList.add('lit');
    }
  }

  function pickFile(item, file) {
    const wasPicked = item.querySelector('.file-pick').getAttribute('aria-pressed') === 'true';
    for (const button of ui.files.querySelectorAll('.file-pick')) button.setAttribute('aria-pressed', 'false');
    lightSectors(wasPicked ? null : file.sectors);
    item.querySelector('.file-pick').setAttribute('aria-pressed', String(!wasPicked));
    ui.mapLit.textContent = wasPicked ? '' : `Lit: the ${plural(file.sectors.length, 'sector', 'sectors')} ` +
      `of ${file.path}.`;
    const first = file.sectors.find((s) => s < SECTORS);
    if (!wasPicked && first !== undefined) cells[first].scrollIntoView({ block: 'nearest' });
  }

  // A file of the merged disk, from its sectors in order, as long as it
  // is; saved under the last part of its path.
  function saveFile(file) {
    const fresh = stamp('choice');
    busyWith(fresh, async () => {
      if (!await merge(fresh)) return;
      const image = memoryBytes(wasm.savtools_file_data(DSK), wasm.savtools_file_size(DSK));
      const bytes = new Uint8Array(file.after);
      const sector = layout.sector;
      for (let i = 0; i * sector < file.after; ++i) {
        const start = (file.sectors[i] ?? Infinity) * sector;
        const length = Math.min(sector, file.after - i * sector);
        if (start + length > image.length) {
          fail('', `${file.path} runs past the end of the image; it is not offered to save.`);
          return;
        }
        bytes.set(image.subarray(start, start + length), i * sector);
      }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.download = file.path.split('/').pop();
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, readFailure, { clears: false });
  }

  function drawReport() {
    drawWarnings();
    drawFiles();
    updateButtons();
  }

  // ---- choosing files ----

  async function chooseSav(fresh) {
    survey = null;
    report = null;
    drawReport();
    const sav = ui.savFile.files[0];
    if (sav) {
      const bytes = await still(fresh, readBytes(sav, sav.size));
      if (!putBytes(SAV, bytes, 0) || wasm.savtools_survey() === 0) {
        ui.summary.textContent = 'This sav file is more than this page can hold in a browser; ' +
          'use the log2img program for it.';
        ui.savNote.textContent = ui.summary.textContent;
      } else {
        moduleSav = sav;
        survey = readSurvey(sav);
        summarize();
      }
    }
    drawMap();
    // The image may have changed while the sav file was read.
    await makeReport(stamp('choice'));
  }

  async function chooseDsk(fresh) {
    readAhead();
    report = null;
    drawReport();
    await makeReport(fresh);
  }

  const CHOOSERS = { sav: chooseSav, dsk: chooseDsk };

  // A choice of a file supersedes what older choices started.
  function choose(kind) {
    if (!wasm) return;
    ++turns.choice;
    if (kind === 'sav') ++turns.sav;
    const fresh = stamp(kind === 'sav' ? 'sav' : 'choice');
    const input = kind === 'sav' ? ui.savFile : ui.dskFile;
    const note = kind === 'sav' ? ui.savNote : ui.dskNote;
    note.textContent = '';
    // A file that cannot be read is said beside its input, where it stays.
    busyWith(fresh, () => CHOOSERS[kind](fresh), (error) => {
      note.textContent = `The browser could not read ${input.files[0].name} (${error.message}).`;
    });
  }

  function setFile(input, file) {
    const list = new DataTransfer();
    if (file) list.items.add(file);
    input.files = list.files;
  }

  function swapFiles() {
    const sav = ui.savFile.files[0];
    setFile(ui.savFile, ui.dskFile.files[0]);
    setFile(ui.dskFile, sav);
    readAhead();
    choose('sav');
  }

  // ---- wiring ----

  // A dropped file goes where its name says: .sav to the sav file input,
  // anything else to the image's.  Of several for one input, the last.
  function dropFiles(event) {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const chosen = new Map();
    for (const file of event.dataTransfer.files) chosen.set(/\.sav$/i.test(file.name) ? 'sav' : 'dsk', file);
    for (const [kind, file] of chosen) {
      const input = kind === 'sav' ? ui.savFile : ui.dskFile;
      setFile(input, file);
      input.dispatchEvent(new Event('change'));
    }
  }

  function wire() {
    ui.savFile.addEventListener('change', () => choose('sav'));
    ui.dskFile.addEventListener('change', () => choose('dsk'));
    ui.apply.addEventListener('click', () => run(apply));
    ui.capture.addEventListener('click', () => run(capture));
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', dropFiles);
  }

  async function start() {
    setState('loading');
    buildMap();
    drawMap();
    drawReport();
    wire();
    try {
      await loadModule();
    } catch (error) {
      ui.explanation.textContent = `The page could not load its WebAssembly module (${error.message}). ` +
        'Opened from a folder, use savtools.html, the single-file page; this split one needs a web server.';
      setState('failed');
      return;
    }
    ui.explanation.textContent = '';
    // Files the browser kept from an earlier visit are taken in afresh.
    readAhead();
    if (ui.savFile.files.length > 0) choose('sav');
    else if (ui.dskFile.files.length > 0) choose('dsk');
    updateButtons();
    if (pending === 0) setState('ready');
  }

  start();
})();

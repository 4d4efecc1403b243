// The page around the module: files in, the programs' own conversion
// routines run, the result out as a download.  Nothing here knows the
// record layout, the disk's geometry or a rule of the programs': the
// module answers, in JSON, with the programs' code, and hands over the
// bytes of every file the page offers.
'use strict';
(() => {
  const SAV = 0;
  const DSK = 1;
  // The module's other files: the bytes of one file of the disk (being
  // put on it, or saved from the merged disk), and the disk with the
  // page's changes.
  const ONE_FILE = 2;
  const EDITED = 3;
  // The largest result the page offers.  Chromium cancels the download
  // of a Blob of about 600 MB and more (400 MB saves), and the module's
  // memory is 32-bit; a larger result is left to the programs.
  const LARGEST_RESULT = 400 * 2 ** 20;
  // The largest sav file the page reads.  Chromium reads no file of about
  // 2 GB and more at once, Firefox none past 4 GiB whole, and the module
  // could not hold one anyway; a sav file from a session is a few MB.
  const LARGEST_SAV = 2 ** 30;
  // The first bytes of an image (every floppy whole) are read as soon as
  // it is chosen, for the file report; the rest when needed.
  const READ_AHEAD = 16 * 2 ** 20;

  const ui = {};
  for (const id of ['sav-file', 'dsk-file', 'apply', 'capture', 'message', 'explanation',
                    'result', 'summary', 'sector-map', 'sector-detail', 'sav-note', 'dsk-note', 'files',
                    'files-box', 'files-note', 'warnings', 'notes', 'map-lit', 'conversion-outcome',
                    'apply-note', 'file-row', 'files-section', 'put-note', 'put-box', 'put-free', 'put-folder',
                    'put-files', 'put-status', 'put-offer', 'save-sav', 'save-dsk', 'put-offer-note',
                    'put-undo']) {
    ui[id.replace(/-(.)/g, (_, c) => c.toUpperCase())] = document.getElementById(id);
  }
  const INITIAL_SUMMARY = ui.summary.textContent;

  let compiled = null;  // the module, compiled once; an instance per run
  let wasm = null;
  // The module's record layout, map and floppies (savtools_layout_json),
  // and the map's sectors, from its tracks, sides and sectors per track.
  let layout = null;
  let mapSectors = 0;
  let survey = null;  // of the chosen sav file, which it names as .file
  let report = null;  // what the sav file does to the image's files
  let image = null;   // what the report found of the image: blank, like_sav, kind
  // Why the page cannot use the file an input shows, in words (null: it can).
  const trouble = { sav: null, dsk: null };
  // The file each input showed when it was last taken in: Chromium swaps
  // in a new File for the same file chosen again, and fires `cancel`.
  const taken = { sav: null, dsk: null };
  // The sav file whose bytes the module holds (NO_SAV: an empty one), so
  // that applying it reads it no second time; capturing replaces it.
  const NO_SAV = {};
  let moduleSav = null;
  // The pair whose merged image the module's image file holds, and the
  // pair whose report the module holds (the page cuts files from it), with
  // how many of the changes made to it (edits) that report holds.
  let merged = null;
  let moduleReport = null;
  // The changes the writer made to the chosen disk, in order, each
  // { kind: 'put', file, folder, name, time, bytes, result } or
  // { kind: 'delete', path, result }; and those it refused at the last
  // step, as warnings.  The module's edited disk holds them only while
  // moduleReport says so: otherwise they are made again from the start.
  let edits = [];
  let refusals = [];
  // What the writer says of the disk as it stands: null until known, else
  // { begun (savtools_edit_begin's 1 or 2), outcome, text, free, folders }.
  let editable = null;
  let putStatus = '';
  const offered = { sav: null, dsk: null };  // the changes' downloads
  // A conversion ran: if it grew the module's memory past KEPT_MEMORY, a
  // fresh instance gives that back once nothing is under way.
  let releaseWanted = false;
  let trapped = false;
  const KEPT_MEMORY = 64 * 2 ** 20;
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
  const kilobytes = (bytes) => `${bytes / 1024} KB`;
  const setState = (state) => { document.body.dataset.state = state; };
  const chosen = () => ({ sav: ui.savFile.files[0] || null, dsk: ui.dskFile.files[0] || null });
  const samePair = (pair) => {
    const now = chosen();
    return pair !== null && pair.sav === now.sav && pair.dsk === now.dsk;
  };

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

  // A fresh instance, with a fresh memory: the old one, however large a
  // run made it, goes with the old instance.  What the module held is
  // read again when it is next needed.
  function freshInstance() {
    wasm = new WebAssembly.Instance(compiled, {}).exports;
    wasm._initialize();
    moduleSav = null;
    merged = null;
    moduleReport = null;
    releaseWanted = false;
    trapped = false;
  }

  async function loadModule() {
    compiled = await WebAssembly.compile(await moduleBytes());
    freshInstance();
    layout = moduleJson('layout');
    mapSectors = layout.tracks * layout.sides * layout.sectors_per_track;
  }

  // A fresh view each time: a view of the memory goes stale when it grows.
  // Addresses past 2 GB come back negative unless made unsigned.
  const memoryBytes = (at, length) => new Uint8Array(wasm.memory.buffer, at >>> 0, length >>> 0);

  // What the module answers as JSON: NAME's text (savtools_NAME_json) and
  // its length (savtools_NAME_json_length).
  function moduleJson(name) {
    const at = wasm[`savtools_${name}_json`]();
    return JSON.parse(new TextDecoder().decode(memoryBytes(at, wasm[`savtools_${name}_json_length`]())));
  }

  function readAhead() {
    const dsk = ui.dskFile.files[0];
    imageRead = dsk ? { file: dsk, bytes: dsk.slice(0, READ_AHEAD).arrayBuffer() } : null;
    // A failed read is reported when the bytes are asked for.
    if (imageRead) imageRead.bytes.catch(() => {});
  }

  // A file the browser would not read, or read only in part, in words
  // (the browser's own text tells of "permission problems" whatever
  // happened).
  class ReadFailure extends Error {
    constructor(file, words) {
      super(words);
      this.file = file;
    }
  }

  function whyUnreadable(file, error) {
    if (error && error.name === 'NotFoundError') {
      return `${file.name} is no longer where it was chosen from: it was moved, renamed or ` +
        'deleted since. Choose it again';
    }
    return `the browser could not read ${file.name}: it may have been changed, moved or deleted ` +
      'since it was chosen. Choose it again';
  }

  // The first LENGTH bytes of FILE (all of it when shorter).  A browser
  // may hand over fewer bytes than a file holds while it reports the
  // right size (Firefox, past 4 GiB): that is a failure.
  async function readBytes(file, length) {
    const expected = Math.min(length, file.size);
    const ahead = imageRead && imageRead.file === file && expected <= READ_AHEAD;
    let buffer;
    try {
      buffer = await (ahead ? imageRead.bytes : file.slice(0, length).arrayBuffer());
    } catch (error) {
      throw new ReadFailure(file, whyUnreadable(file, error));
    }
    const bytes = new Uint8Array(buffer, 0, Math.min(expected, buffer.byteLength));
    if (bytes.length !== expected) {
      throw new ReadFailure(file, `the browser gave ${plural(bytes.length, 'byte', 'bytes')} of ${file.name}, ` +
        `where ${plural(expected, 'byte was', 'bytes were')} to be read`);
    }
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
    if (which === DSK) {
      merged = null;
      moduleReport = null;
    }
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

  // How the conversion just run ended, by name, with its program's
  // message: null when memory ran out.
  const conversionOutcome = (made) => (made ? moduleJson('outcome') : null);

  // The image's length once the chosen sav file is applied: the survey's
  // end of its largest sector, when that lies past the image's end.
  const sizeAfter = (imageSize) => (survey ? Math.max(imageSize, survey.end) : imageSize);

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

  // A conversion that did not end in 'done': its program's message, and
  // what it means.
  function failed(outcome, readError) {
    if (outcome === null) {
      fail('', NO_MEMORY);
      return;
    }
    fail(outcome.message, outcome.outcome === 'read-failed' ? readError
      : outcome.outcome === 'write-failed' ? NO_MEMORY : 'The conversion could not open its files.');
  }

  const NO_MEMORY = 'The result did not fit in the memory this browser gives the page; ' +
    'nothing is offered to save.';

  const warned = (kind) => Boolean(report && report.warnings.some((w) => w.kind === kind));
  // log2img stops on the sav file's last bytes: a record cut short.
  const endsInsideRecord = () => Boolean(survey && survey.cut_record);

  // What is wrong with the pair where the report or the survey already
  // knows it.  log2img would do the same harm there, or refuse, so it is
  // never advised: the words say what is wrong, and what log2img would do.
  function knownWrong() {
    if (warned('swapped')) {
      return 'The two files look swapped (see the warning above): the file chosen as the sav file is ' +
        'not a run of sector records, but the image is one. Use "Swap the two files".';
    }
    if (warned('not-a-sav')) {
      return 'The file chosen as the sav file is not a sav file of this disk (see the warning ' +
        'above): choose the sav file that msxPlayer saved for this disk.';
    }
    const wrong = [];
    if (survey && (warned('cut-record') || endsInsideRecord())) {
      wrong.push(`The sav file ends inside a record: its last ${plural(survey.trailing_bytes, 'byte is', 'bytes are')} ` +
        `not a whole ${layout.record_size}-byte record, so log2img would apply the records before them and ` +
        'then stop with "Read error.". It may have been cut short.');
    }
    if (warned('grows-image') && survey) {
      wrong.push(`A record for sector ${number(survey.largest_sector)} is past any floppy (see the warning above), ` +
        `yet log2img would lengthen the image to ${plural(survey.end, 'byte', 'bytes')} to write it: ` +
        'running it on this pair is a mistake.');
    }
    if (wrong.length === 0) return null;
    return `${wrong.join(' ')} Check that this is the sav file msxPlayer saved for this disk.`;
  }

  function tooLarge(what) {
    fail('', `${what} That is more than a browser can save from this page. ` + (knownWrong() ??
      'Use the log2img program instead: on disk it writes such an image as a sparse file.'));
  }

  // "game.dsk" gives "game (merged).dsk": never the original's own name.
  const mergedName = (name) => name.replace(/(\.[^.]*)?$/, ' (merged)$1');

  // ---- the two conversions ----

  // log2img on the chosen pair, in the module, unless its image file holds
  // the result already.  True when it does; otherwise the page has said why.
  async function merge(fresh) {
    const { sav, dsk } = chosen();
    const surveyed = survey;
    if (merged && merged.sav === sav && merged.dsk === dsk) return true;
    if (dsk.size > LARGEST_RESULT) {
      tooLarge(`The image itself is ${plural(dsk.size, 'byte', 'bytes')} long.`);
      return false;
    }
    const needed = sav ? sizeAfter(dsk.size) : dsk.size;
    if (needed > LARGEST_RESULT) {
      tooLarge(`Its record for sector ${number(surveyed.largest_sector)} would make the image ` +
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
    const outcome = conversionOutcome(wasm.savtools_apply());
    if (outcome && outcome.outcome === 'done') {
      merged = { sav, dsk };
      return true;
    }
    failed(outcome,
      `The sav file ends inside a record: its last ${plural(surveyed.trailing_bytes, 'byte is', 'bytes are')} ` +
      `not a whole ${layout.record_size}-byte record, so log2img stops there and nothing is offered to save.`);
    return false;
  }

  async function apply(fresh) {
    if (!await merge(fresh)) return;
    const name = mergedName(chosen().dsk.name);
    offer(DSK, name, `${name} is the new image, with the sav file applied.`);
  }

  // img2log reads no more than the sectors it captures, so no more is
  // loaded.
  async function capture(fresh) {
    const dsk = ui.dskFile.files[0];
    wasm.savtools_remove_files();
    moduleSav = null;
    merged = null;
    moduleReport = null;
    const bytes = await still(fresh, readBytes(dsk, layout.capture_bytes));
    if (!putBytes(DSK, bytes, 0)) {
      fail('', NO_MEMORY);
      return;
    }
    const outcome = conversionOutcome(wasm.savtools_capture());
    if (outcome && outcome.outcome === 'done') {
      const name = `${dsk.name.replace(/\.[^.]*$/, '')}.sav`;
      offer(SAV, name, `${name} is the new sav file, made from the image.`);
      return;
    }
    failed(outcome,
      `The image is shorter than ${kilobytes(layout.capture_bytes)}: it holds ${plural(dsk.size, 'byte', 'bytes')}, ` +
      `and a sav file takes its first ${number(layout.capture_bytes)} (${layout.capture_sectors} sectors of ` +
      `${layout.sector_size} bytes). Nothing is offered to save.`);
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
      // A trap is the module running out of memory: the instance, whose
      // state it cut short, goes when the work is over.
      if (error instanceof WebAssembly.RuntimeError) trapped = true;
      if (fresh() && !(error instanceof Superseded)) failure(error);
    } finally {
      settle();
    }
  }

  // One piece of work under way is over.
  function settle() {
    --pending;
    if (pending === 0 && (releaseWanted || trapped)) {
      releaseWanted = false;
      if (trapped || wasm.memory.buffer.byteLength > KEPT_MEMORY) freshInstance();
    }
    updateButtons();
    if (pending === 0) setState('ready');
  }

  const failureWords = (error) => (error instanceof ReadFailure ? error.message
    : error instanceof WebAssembly.RuntimeError ? 'the page ran out of the memory this browser gives it'
    : `the page failed (${error.message})`);

  const readFailure = (error) => fail('', `${sentence(failureWords(error))} Nothing is offered to save.`);

  // A conversion ends with its outcome and its Save in view, on a phone
  // too, and gives back the memory it took.
  async function run(conversion) {
    const fresh = stamp('choice');
    await busyWith(fresh, async () => {
      releaseWanted = true;
      await conversion(fresh);
    }, readFailure);
    if (fresh()) ui.conversionOutcome.scrollIntoView({ block: 'nearest' });
  }

  function updateButtons() {
    const { sav, dsk } = chosen();
    const swapped = warned('swapped');
    ui.apply.disabled = !wasm || pending > 0 || !dsk || trouble.dsk !== null || !survey ||
      survey.file !== sav || swapped;
    ui.capture.disabled = !wasm || pending > 0 || !dsk || trouble.dsk !== null;
    ui.applyNote.textContent = swapped && pending === 0
      ? 'Apply is off while the two files look swapped: swap them with the button above.' : '';
    ui.filesBox.disabled = pending > 0;
    ui.putUndo.disabled = pending > 0;
  }

  // ---- the sector map ----

  // Built once the module has said what the map's disk is.
  const cells = [];
  const drawnCounts = [];
  let activeCell = 0;

  // Sectors go track by track, and in a track side by side.
  const place = (sector) => ({
    track: Math.floor(sector / (layout.sectors_per_track * layout.sides)),
    side: Math.floor(sector / layout.sectors_per_track) % layout.sides,
    sector: (sector % layout.sectors_per_track) + 1,
  });

  function describeSector(sector) {
    const where = place(sector);
    const count = survey ? survey.counts[sector] : 0;
    return `Sector ${sector}: track ${where.track}, side ${where.side}, sector ${where.sector}; ` +
      (count === 0 ? 'not written' : `written by ${count} ${count === 1 ? 'record' : 'records'}`);
  }

  function buildMap() {
    for (let track = 0; track < layout.tracks; ++track) {
      const row = document.createElement('div');
      row.className = 'track';
      row.setAttribute('role', 'row');
      const label = document.createElement('span');
      label.className = 'track-label';
      label.setAttribute('role', 'rowheader');
      label.textContent = `T${String(track).padStart(2, '0')}`;
      label.title = `Track ${track}`;
      row.append(label);
      for (let side = 0; side < layout.sides; ++side) {
        const group = document.createElement('span');
        group.className = 'side';
        for (let i = 0; i < layout.sectors_per_track; ++i) {
          const cell = document.createElement('span');
          cell.className = 'cell';
          cell.setAttribute('role', 'gridcell');
          cell.tabIndex = -1;
          cell.dataset.sector = String(cells.length);
          cells.push(cell);
          drawnCounts.push(-1);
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

  // How far each key moves: a sector, a track, to either end.
  const moves = () => ({
    ArrowLeft: -1, ArrowRight: 1, ArrowUp: -layout.sectors_per_track * layout.sides,
    ArrowDown: layout.sectors_per_track * layout.sides, Home: -mapSectors, End: mapSectors,
  });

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
    const by = moves()[event.key];
    if (by === undefined) return;
    event.preventDefault();
    moveTo(Math.min(mapSectors - 1, Math.max(0, activeCell + by)));
  }

  // Only the cells whose count changed are touched.
  function drawMap() {
    for (let sector = 0; sector < cells.length; ++sector) {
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

  // Records past the map: where the image is known, what log2img does to
  // its length; a disk longer than the map's keeps its own.  Of a pair
  // that looks swapped, the records alone: log2img would refuse the pair,
  // or write into the user's sav file.
  function pastMap(s, swapped) {
    const records = `${plural(s.past_disk, 'record falls', 'records fall')} past sector ${mapSectors - 1}, ` +
      `outside the map, which shows the first ${kilobytes(mapSectors * layout.sector_size)} of a disk; ` +
      `the largest sector is ${number(s.largest_sector)}`;
    if (swapped) return `${records}.`;
    const dsk = ui.dskFile.files[0];
    if (!dsk || trouble.dsk !== null) {
      return `${records}, so log2img makes a shorter image ${plural(s.end, 'byte', 'bytes')} long, ` +
        'and leaves a longer one as long as it is.';
    }
    if (s.end > dsk.size) {
      return `${records}, so log2img makes the image ${plural(s.end, 'byte', 'bytes')} long ` +
        `(it is ${plural(dsk.size, 'byte', 'bytes')} now).`;
    }
    return `${records}, within the image, which keeps its length of ${plural(dsk.size, 'byte', 'bytes')}.`;
  }

  // The summary under the map and the line under the sav file's input,
  // from what the page knows of the sav file the input shows.
  function drawSummary() {
    const sav = ui.savFile.files[0];
    if (!sav) {
      ui.summary.textContent = INITIAL_SUMMARY;
      ui.savNote.textContent = '';
      return;
    }
    if (trouble.sav !== null) {
      ui.summary.textContent = trouble.sav;
      ui.savNote.textContent = trouble.sav;
      return;
    }
    const s = survey && survey.file === sav ? survey : null;
    if (!s) {
      ui.summary.textContent = `Reading ${sav.name}…`;
      ui.savNote.textContent = '';
      return;
    }
    const headline = `${plural(s.records, 'record writes', 'records write')} ` +
      `${plural(s.distinct_sectors, 'distinct sector', 'distinct sectors')}.`;
    const swapped = warned('swapped');
    const parts = [headline];
    parts.push(s.past_disk > 0 ? pastMap(s, swapped) : `None falls past sector ${mapSectors - 1}.`);
    const over = plural(s.trailing_bytes, 'byte', 'bytes');
    if (s.cut_record) {
      parts.push(swapped ? `The file ends inside a record (${over} over).`
        : `The file ends inside a record (${over} over): log2img would apply the records before it ` +
          'and then fail with "Read error.".');
    } else if (s.trailing_bytes > 0) {
      parts.push(`${plural(s.trailing_bytes, 'stray byte', 'stray bytes')} after the last record ` +
        `cannot hold a sector number${swapped ? '.' : '; log2img drops them.'}`);
    }
    if (swapped) {
      parts.push('The two files look swapped (see the warning above): the file chosen as the sav file ' +
        'is not a run of sector records, so these figures tell nothing of a session.');
    }
    ui.summary.textContent = parts.join(' ');
    ui.savNote.textContent = `${headline} The sectors are drawn below.`;
  }

  // ---- names, as a person reads them ----

  // The report escapes every byte of a name outside printable ASCII, and
  // \ / < > " &, as \xNN; / between names joins folders.  Decoded to its
  // bytes, a name is shown with a visible ␣ for a space that would not be
  // seen (a name of spaces, or one at a name's edge), the half-width
  // katakana of Japanese MSX disks (0xA1 to 0xDF, as in JIS X 0201) as
  // such, and any other byte outside ASCII as its \xNN.
  const VISIBLE_SPACE = '\u2423';

  function nameBytes(escaped) {
    const bytes = [];
    for (let i = 0; i < escaped.length; ++i) {
      const hex = escaped.charAt(i) === '\\' && /^x[0-9A-Fa-f]{2}$/.test(escaped.slice(i + 1, i + 4));
      bytes.push(hex ? parseInt(escaped.slice(i + 2, i + 4), 16) : escaped.charCodeAt(i));
      if (hex) i += 3;
    }
    return bytes;
  }

  function readableName(escaped) {
    const bytes = nameBytes(escaped);
    const seen = (i) => i >= 0 && i < bytes.length && bytes[i] !== 0x20 && bytes[i] !== 0x2E;
    let text = '';
    bytes.forEach((b, i) => {
      if (b === 0x20) text += seen(i - 1) && seen(i + 1) ? ' ' : VISIBLE_SPACE;
      else if (b > 0x20 && b < 0x7F) text += String.fromCharCode(b);
      else if (b >= 0xA1 && b <= 0xDF) text += String.fromCharCode(0xFF61 + b - 0xA1);
      else text += `\\x${b.toString(16).toUpperCase().padStart(2, '0')}`;
    });
    return text;
  }

  const readablePath = (path) => path.split('/').map(readableName).join('/');

  // A report's sentence with the names in it decoded the same way.
  const readableText = (text) => text.replace(/\\x([0-9A-Fa-f]{2})/g, (escape) => readableName(escape));

  // The name a file is saved under: its last part, as shown, with the
  // characters that file systems refuse (Windows' \ / : * ? " < > |) as _.
  const savedName = (path) => readableName(path.split('/').pop()).replace(/[\\/:*?"<>|]/g, '_');

  // ---- what the sav file does to the disk's files ----

  // Each kind of warning the report may give has a title; one it does
  // not know here gets a plain one.
  const WARNING_TITLES = {
    'blank-image': 'Blank image:',
    'other-disk': 'Another disk:',
    swapped: 'Swapped files:',
    'not-a-sav': 'Not a sav file:',
    'not-a-disk': 'Not a disk image:',
    'cut-record': 'A record cut short:',
    'grows-image': 'The image would grow:',
    damage: 'Damage:',
    // Changes the page was asked to make and did not.
    'no-room': 'Not enough room:',
    'root-full': 'The root folder is full:',
    damaged: 'A damaged disk:',
    'no-file-system': 'No file system:',
    'no-folder': 'No such folder:',
    'no-file': 'No such file:',
    'not-empty': 'A folder not empty:',
    'name-too-long': 'A name too long:',
    'too-long': 'A disk longer than a floppy:',
    'wrong-sav': 'Not this disk\'s sav file:',
    'not-read': 'A file not read:',
    'out-of-memory': 'Out of memory:',
  };

  // Files people take for disk images, told by their first bytes.
  const KINDS = [
    [[0x50, 0x4B, 0x03, 0x04], 'a ZIP archive', 'Unpack the disk image from it, and choose that.'],
    [[0x50, 0x4B, 0x05, 0x06], 'an empty ZIP archive', 'Choose the disk image itself.'],
    [[0x1F, 0x8B], 'a gzip-compressed file', 'Unpack it (gunzip), and choose the disk image it holds.'],
    [[0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C], 'a 7-Zip archive', 'Unpack the disk image from it, and choose that.'],
    [[0x52, 0x61, 0x72, 0x21, 0x1A, 0x07], 'a RAR archive', 'Unpack the disk image from it, and choose that.'],
    [[0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00], 'an xz-compressed file', 'Unpack it, and choose the disk image it holds.'],
    [[0x42, 0x5A, 0x68], 'a bzip2-compressed file', 'Unpack it, and choose the disk image it holds.'],
    [[0x89, 0x50, 0x4E, 0x47], 'a PNG picture', 'Choose the disk image itself.'],
    [[0xFF, 0xD8, 0xFF], 'a JPEG picture', 'Choose the disk image itself.'],
    [[0x47, 0x49, 0x46, 0x38], 'a GIF picture', 'Choose the disk image itself.'],
    [[0x25, 0x50, 0x44, 0x46], 'a PDF document', 'Choose the disk image itself.'],
  ];

  function kindOf(head) {
    // An LHA archive (-lh0- to -lh7-, as MSX software came) names its
    // method at byte 2.
    if (head.length >= 7 && String.fromCharCode(...head.subarray(2, 5)) === '-lh' && head[6] === 0x2D) {
      return { what: 'an LHA archive', advice: 'Unpack the disk image from it, and choose that.' };
    }
    for (const [magic, what, advice] of KINDS) {
      if (magic.every((b, i) => head[i] === b)) return { what, advice };
    }
    return null;
  }

  // The report's sentences are written for a line of savinfo's, numbers
  // already marked by thousands; names in them are shown as people read
  // them.
  const sentence = (text) => `${text.charAt(0).toUpperCase()}${text.slice(1)}.`;
  const reportSentence = (text) => sentence(readableText(text));

  // Puts the module's report of the chosen pair, or of the image alone,
  // with the changes made to it, in the module (unless it is there
  // already).  False when the memory cannot be had.
  async function reportInModule(fresh) {
    const pair = chosen();
    if (moduleReport && samePair(moduleReport) && moduleReport.edits === edits.length) return true;
    if (!await loadSav(fresh, pair.sav)) return false;
    const head = await still(fresh, readBytes(pair.dsk, READ_AHEAD));
    if (!putBytes(DSK, head, 0) || wasm.savtools_report(pair.dsk.size) === 0) return false;
    moduleReport = { ...pair, edits: 0 };
    if (edits.length === 0) return true;
    // The changes again, on a module that lost them: each was made before,
    // on this very disk, so each is made again.
    if (wasm.savtools_edit_begin() !== 1) return false;
    if (!edits.every((edit) => runChange(edit)?.outcome === 'done')) return false;
    return writeChanges(pair);
  }

  // The report of the chosen pair, made as soon as both are in, or of the
  // image alone (so that an image that is no disk is said at once).
  async function makeReport(fresh) {
    const { sav, dsk } = chosen();
    // A sav file still being surveyed makes the report when it is done.
    if (!dsk || trouble.dsk !== null || (sav && (!survey || survey.file !== sav))) return;
    if (!await reportInModule(fresh)) {
      ui.filesNote.textContent = 'The files of this disk could not be listed: the browser gave the ' +
        'page too little memory.';
      return;
    }
    const made = moduleReportJson();
    const disk = diskToChange();
    const head = await still(fresh, readBytes(dsk, 16));
    report = made;
    editable = disk;
    image = { ...made.image, kind: kindOf(head) };
    drawReport();
  }

  const moduleReportJson = () => moduleJson('report');

  const size = (n) => (n === null ? 'none' : plural(n, 'byte', 'bytes'));

  // With no sav file chosen and no change made, every file is as the
  // image holds it.
  function describeChange(file, merged) {
    if (!merged) return size(file.after);
    switch (file.change) {
      case 'added': return `added, ${size(file.after)}`;
      case 'deleted': return `deleted, was ${size(file.before)}`;
      case 'changed': return `changed, ${size(file.before)} before, ${size(file.after)} after`;
      default: return `unchanged, ${size(file.after)}`;
    }
  }

  function areasWritten(areas, which) {
    const named = [['boot', 'the boot sector'], ['fats', 'the FATs'], ['directories', 'the directories']]
      .filter(([key]) => areas[key]).map(([, words]) => words);
    if (areas.unowned > 0) named.push(plural(areas.unowned, 'sector in no file', 'sectors in no file'));
    if (named.length === 0) return '';
    const list = named.length === 1 ? named[0]
      : `${named.slice(0, -1).join(', ')} and ${named[named.length - 1]}`;
    return `Besides files, ${which} writes ${list}.`;
  }

  function warningTitle(kind) {
    if (kind === 'blank-image' && image && !image.blank) return 'No file system on the image:';
    if (kind === 'not-a-disk' && image && image.kind) {
      const what = image.kind.what;
      return `${what.charAt(0).toUpperCase()}${what.slice(1)}, not a disk image:`;
    }
    if (kind === 'not-a-disk' && image && image.like_sav) return 'A sav file, not a disk image:';
    return WARNING_TITLES[kind] || `Warning (${kind}):`;
  }

  function actionButton(text, action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = text;
    button.addEventListener('click', action);
    return button;
  }

  function drawWarnings() {
    ui.warnings.replaceChildren();
    for (const warning of report ? report.warnings : []) {
      const item = document.createElement('li');
      item.dataset.warning = warning.kind;
      const title = document.createElement('strong');
      title.textContent = warningTitle(warning.kind);
      item.append(title, ' ', reportSentence(warning.text));
      if (warning.kind === 'swapped') item.append(' ', actionButton('Swap the two files', swapFiles));
      if (warning.kind === 'not-a-disk' && image.kind) item.append(' ', image.kind.advice);
      // A sav file chosen as the image, with no sav file chosen: the
      // report can only say it is no disk.
      if (warning.kind === 'not-a-disk' && image.like_sav && !image.kind && !ui.savFile.files[0]) {
        item.append(' It reads as the records of a sav file: choose it as the sav file, and the ' +
          'disk image it belongs to as the image.', actionButton('Use it as the sav file', swapFiles));
      }
      ui.warnings.append(item);
    }
    for (const refusal of refusals) {
      const item = document.createElement('li');
      item.dataset.warning = refusal.kind;
      const title = document.createElement('strong');
      title.textContent = warningTitle(refusal.kind);
      item.append(title, ' ', refusal.text);
      ui.warnings.append(item);
    }
    // Notes tell, and warn of nothing: a string each, or a kind and a text.
    ui.notes.replaceChildren();
    for (const note of report && Array.isArray(report.notes) ? report.notes : []) {
      const item = document.createElement('li');
      const text = typeof note === 'string' ? note : note && note.text;
      if (typeof text !== 'string') continue;
      if (note.kind) item.dataset.note = note.kind;
      item.textContent = reportSentence(text);
      ui.notes.append(item);
    }
  }

  function filesNote() {
    const { sav, dsk } = chosen();
    if (!dsk && !sav) return 'Choose an image and a sav file to see what the sav file does to each file of the disk.';
    if (!dsk) return 'Choose the disk image too, to see what the sav file does to each of its files.';
    if (trouble.dsk !== null) return 'The image could not be read, so its files are not listed.';
    if (sav && trouble.sav !== null) {
      return 'The page cannot use the sav file (see under its input), so what it does to the disk\'s files ' +
        'is not known.';
    }
    if (!report) return 'Reading the files…';
    if (!report.filesystem) return sentence(report.note);
    const lead = report.files.length === 0 ? 'The disk holds no file.'
      : edits.length > 0 ? `With your changes: each file against ${dsk.name} as you chose it, changed ones ` +
                           'first. "Save merged" saves a file as it is on the disk with the changes.'
        : sav ? 'Changed files first. Select a file to light its sectors in the map; "Save merged" ' +
                'saves it as it is on the merged disk.'
          : 'The files of the image, as it is. Choose a sav file to see what it does to each.';
    const damaged = report.files.filter((file) => file.damage && file.change !== 'deleted').length;
    const hurt = damaged === 0 ? ''
      : ` ${plural(damaged, 'file is', 'files are')} damaged${sav ? ' on the merged disk' : ''}: ` +
        'each says what is wrong, and only what can be read of it is offered.';
    const cut = sav && endsInsideRecord() && report.files.length > 0
      ? ' The sav file ends inside a record, so log2img would fail: no file of the merged disk is offered.' : '';
    const areas = edits.length > 0 ? areasWritten(report.areas, 'the new sav file')
      : sav ? areasWritten(report.areas, 'the sav file') : '';
    return `${lead}${hurt}${cut} ${areas}`.trim();
  }

  // The list is drawn in one go, from a template row per file; one
  // listener serves every row.  A long one is laid out only where it is
  // on screen: a short one is drawn whole, for a picture or a print.
  let listed = [];
  const LONG_LIST = 200;

  function drawFiles() {
    lightSectors(null);
    ui.filesNote.textContent = filesNote();
    listed = report && report.filesystem ? report.files : [];
    const rows = document.createDocumentFragment();
    const sav = ui.savFile.files[0];
    const row = {
      merged: Boolean(sav) || edits.length > 0,
      saves: !(sav && endsInsideRecord()),
      deletes: canChange(),
      puts: putsByPath(),
    };
    listed.forEach((file, index) => rows.append(fileItem(file, index, row)));
    ui.files.classList.toggle('long', listed.length > LONG_LIST);
    ui.files.replaceChildren(rows);
  }

  // A damaged file's row says what is wrong with it, and how much of it
  // can be read (that much is offered): the module's `readable`, the
  // bytes of the sectors its chain reaches, up to its size.
  function damageWords(file) {
    const words = `Damaged: ${file.damage}.`;
    const readable = file.readable;
    if (file.change === 'deleted' || readable >= file.after) return words;
    if (readable === 0) return `${words} None of its bytes can be read, so it is not offered to save.`;
    return `${words} Only its first ${number(readable)} of ${plural(file.after, 'byte', 'bytes')} can be read.`;
  }

  // The template's row: li > (button.file-pick > span.path, " ",
  // span.change, span.put-from, span.damage), button.file-save,
  // button.file-delete.  ROW: whether the list is of a merged disk,
  // whether its files are offered to save, and to delete, and where the
  // files put on the disk came from.
  function fileItem(file, index, row) {
    const item = ui.fileRow.content.firstElementChild.cloneNode(true);
    item.setAttribute('data-file', file.path);
    item.setAttribute('data-change', file.change);
    item.setAttribute('data-index', index);
    const [path, change, origin, damage] = item.firstChild.children;
    const shown = readablePath(file.path);
    path.textContent = shown;
    change.textContent = describeChange(file, row.merged);
    const put = row.puts.get(file.path);
    if (put && file.change !== 'deleted') origin.textContent = putWords(put, file);
    else origin.remove();
    if (file.damage) damage.textContent = damageWords(file);
    else damage.remove();
    const [save, remove] = [...item.children].slice(1);
    if (row.deletes && file.change !== 'deleted') remove.setAttribute('aria-label', `Delete ${shown} from the disk`);
    else remove.remove();
    const readable = file.readable;
    if (file.change === 'deleted' || !row.saves || (readable === 0 && file.after > 0)) {
      save.remove();
      return item;
    }
    const from = row.merged ? 'as it is on the merged disk' : 'from the image';
    save.textContent = row.merged ? 'Save merged' : 'Save';
    if (readable < file.after) {
      const part = document.createElement('span');
      part.className = 'part';
      part.textContent = `first ${number(readable)} bytes`;
      save.append(' ', part);
      save.setAttribute('aria-label', `Save the first ${number(readable)} of ` +
        `${plural(file.after, 'byte', 'bytes')} of ${shown}, all that can be read, ${from}`);
    } else {
      save.setAttribute('aria-label', `Save ${shown} ${from}`);
    }
    return item;
  }

  function onFiles(event) {
    const button = event.target.closest('button');
    const item = button && button.closest('li[data-index]');
    if (!item || !ui.files.contains(item)) return;
    const index = Number(item.dataset.index);
    const file = listed[index];
    if (button.classList.contains('file-save')) saveFile(file, index);
    else if (button.dataset.action === 'delete') deleteFile(file);
    else pickFile(item, file);
  }

  function lightSectors(sectors) {
    for (const cell of ui.sectorMap.querySelectorAll('.lit')) cell.classList.remove('lit');
    for (const sector of sectors || []) {
      if (sector < cells.length) cells[sector].classList.add('lit');
    }
    if (!sectors) ui.mapLit.textContent = '';
  }

  function pickFile(item, file) {
    const wasPicked = item.querySelector('.file-pick').getAttribute('aria-pressed') === 'true';
    for (const button of ui.files.querySelectorAll('.file-pick[aria-pressed="true"]')) {
      button.setAttribute('aria-pressed', 'false');
    }
    lightSectors(wasPicked ? null : file.sectors);
    item.querySelector('.file-pick').setAttribute('aria-pressed', String(!wasPicked));
    if (!wasPicked) {
      const shown = readablePath(file.path);
      ui.mapLit.textContent = file.sectors.length === 0
        ? `${shown} holds no sector${file.damage ? ' that can be read' : ''}.`
        : `Lit: the ${plural(file.sectors.length, 'sector', 'sectors')} of ${shown}.`;
    }
    const first = file.sectors.find((s) => s < cells.length);
    if (!wasPicked && first !== undefined) cells[first].scrollIntoView({ block: 'nearest' });
  }

  // File INDEX of the list as it is on the merged disk, as long as it is
  // or, damaged, as far as it can be read: the module cuts it from its
  // report (savtools_merged_file), whatever the length of the image.
  // Saved under the last part of its path.
  function saveFile(file, index) {
    const fresh = stamp('choice');
    busyWith(fresh, async () => {
      const given = await reportInModule(fresh) ? wasm.savtools_merged_file(index) : 0;
      if (given === 0) {
        fail('', NO_MEMORY);
        return;
      }
      if (given === 2) {
        fail('', `${readablePath(file.path)} runs past the end of the image; it is not offered to save.`);
        return;
      }
      const bytes = memoryBytes(wasm.savtools_file_data(ONE_FILE), wasm.savtools_file_size(ONE_FILE));
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.download = savedName(file.path);
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, readFailure, { clears: false });
  }

  // ---- putting files on the disk ----

  // The module's edited disk starts as the merged disk of its report
  // (savtools_edit_begin); the FAT12 writer changes it a file at a time,
  // and savtools_edit_finish writes the sav file that turns the chosen
  // image into it (diff2log's routine) in place of the module's sav file,
  // whose report is then the list's.  Names and folder paths go in as
  // UTF-8 through the module's text room, folder first.

  const editJson = () => moduleJson('edit');

  const TEXT_ROOM = 4096;

  // Writes PARTS one after another into the text room; their lengths in
  // bytes, or null when they do not fit.
  function textIn(parts) {
    const encoder = new TextEncoder();
    const room = memoryBytes(wasm.savtools_text_room(), TEXT_ROOM);
    const lengths = [];
    let at = 0;
    for (const part of parts) {
      const { read, written } = encoder.encodeInto(part, room.subarray(at));
      if (read !== part.length) return null;
      lengths.push(written);
      at += written;
    }
    return lengths;
  }

  const NAME_TOO_LONG = { outcome: 'name-too-long', text: 'its name is too long for the page', name: '' };

  // One change on the module's edited disk: the writer's outcome, as JSON,
  // or null when the memory cannot be had.
  function runChange(change) {
    let done;
    if (change.kind === 'delete') {
      const lengths = textIn([change.path]);
      if (!lengths) return NAME_TOO_LONG;
      done = wasm.savtools_edit_delete(...lengths);
    } else {
      const lengths = textIn([change.folder, change.name]);
      if (!lengths) return NAME_TOO_LONG;
      if (!putBytes(ONE_FILE, change.bytes, 0)) return null;
      done = wasm.savtools_edit_put(...lengths, ...change.time);
    }
    return done ? editJson() : null;
  }

  // The sav file of the changes, and its report against the chosen image,
  // in the module.  False when the memory cannot be had.
  function writeChanges(pair) {
    const outcome = conversionOutcome(wasm.savtools_edit_finish());
    // The module's sav file is now the changes', not the chosen one.
    moduleSav = null;
    moduleReport = null;
    if (!outcome || outcome.outcome !== 'done' || wasm.savtools_report(pair.dsk.size) === 0) return false;
    moduleReport = { ...pair, edits: edits.length };
    return true;
  }

  // What the writer says of the disk of the module's report, for the page
  // to offer changes or say why it does not.
  function diskToChange() {
    const begun = wasm.savtools_edit_begin();
    if (begun === 0 || (begun === 1 && wasm.savtools_edit_disk() === 0)) return null;
    return begun === 1 ? { begun, ...editJson() } : { begun };
  }

  // The changes' files are named after the chosen sav file (the disk's
  // when there is none) and the disk, never as either is.
  function changedNames() {
    const { sav, dsk } = chosen();
    const taken = [sav, dsk].filter(Boolean).map((file) => file.name.toLowerCase());
    const free = (make) => {
      let name = make('');
      for (let n = 2; taken.includes(name.toLowerCase()); ++n) name = make(` ${n}`);
      return name;
    };
    return {
      sav: free((n) => `${(sav || dsk).name.replace(/\.[^.]*$/, '')} (with files${n}).sav`),
      dsk: free((n) => dsk.name.replace(/(\.[^.]*)?$/, ` (with files${n})$1`)),
    };
  }

  function clearOffers() {
    for (const kind of ['sav', 'dsk']) {
      if (offered[kind]) URL.revokeObjectURL(offered[kind]);
      offered[kind] = null;
    }
    for (const link of [ui.saveSav, ui.saveDsk]) {
      link.removeAttribute('href');
      link.removeAttribute('download');
    }
  }

  function offerFile(kind, link, which, name) {
    const size = wasm.savtools_file_size(which);
    const blob = new Blob([memoryBytes(wasm.savtools_file_data(which), size)],
                          { type: 'application/octet-stream' });
    offered[kind] = URL.createObjectURL(blob);
    link.href = offered[kind];
    link.download = name;
    link.textContent = `Save ${name} (${plural(size, 'byte', 'bytes')})`;
  }

  // The new sav file first, then the merged disk, from the module.
  function offerChanges() {
    clearOffers();
    const names = changedNames();
    offerFile('sav', ui.saveSav, SAV, names.sav);
    offerFile('dsk', ui.saveDsk, EDITED, names.dsk);
    const { sav, dsk } = chosen();
    ui.putOfferNote.textContent = `${names.sav} holds only the sectors in which the disk with the changes ` +
      `differs from ${dsk.name}${sav ? ` (those that ${sav.name} writes among them)` : ''}: load it in ` +
      `msxPlayer with ${dsk.name}${sav ? `, in place of ${sav.name}` : ''}. ${dsk.name} stays as it is; ` +
      `${names.dsk} is the whole disk with the changes.`;
  }

  // Every change forgotten: a new choice of files starts over.
  function forgetChanges() {
    edits = [];
    refusals = [];
    putStatus = '';
    editable = null;
    clearOffers();
  }

  // A change the writer refused, as a warning: what, and why in words.
  function refusalOf(request, result) {
    if (request.kind === 'delete') {
      return { kind: result.outcome, text: `${readablePath(request.path)} was not deleted: ${result.text}.` };
    }
    const as = result.name ? ` (as ${readablePath(result.name)})` : '';
    const who = `${request.file.name}${as} was not put on the disk`;
    if (result.outcome === 'no-room') {
      // A file longer than any disk was read only in part.
      const needed = Math.max(result.needed, request.file.size);
      return { kind: 'no-room', text: `${who}: it needs ${plural(needed, 'byte', 'bytes')} of room, and the ` +
        `disk has ${plural(result.free, 'byte', 'bytes')} free.` };
    }
    if (result.outcome === 'root-full') {
      const elsewhere = editable && editable.folders.length > 0 ? ' Put it into a folder instead, or' : ' You can';
      return { kind: 'root-full',
               text: `${who}: ${result.text}.${elsewhere} delete a file from the root folder first.` };
    }
    return { kind: result.outcome, text: `${who}: ${result.text}.` };
  }

  const listOf = (names) => (names.length < 2 ? names.join('')
    : `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`);

  // What a step did, in a line beside the controls.
  function stepWords(done, refused) {
    const puts = done.filter((c) => c.kind === 'put').map((c) => readablePath(c.result.name));
    const deletes = done.filter((c) => c.kind === 'delete').map((c) => readablePath(c.path));
    const parts = [];
    if (puts.length > 0) parts.push(`Put ${listOf(puts)} on the disk.`);
    if (deletes.length > 0) parts.push(`Deleted ${listOf(deletes)}.`);
    if (refused > 0) {
      parts.push(`${refused === 1 ? 'One change was' : `${number(refused)} changes were`} refused: ` +
        'see the warnings above.');
    }
    return parts.join(' ');
  }

  // Makes the changes REQUESTS asks for, after those made so far, each
  // as the writer allows; none when REQUESTS is empty (all undone).  The
  // files are read first, so that nothing is written before every read.
  async function makeChanges(fresh, requests) {
    if (!fresh()) return;
    // Of a file, no more than one byte past the largest floppy is read.
    const unread = new Map();
    for (const request of requests.filter((r) => r.kind === 'put')) {
      try {
        request.bytes = await still(fresh, readBytes(request.file, layout.largest_disk + 1));
      } catch (error) {
        if (!(error instanceof ReadFailure)) throw error;
        unread.set(request, error.message);
      }
    }
    const pair = chosen();
    if (!await reportInModule(fresh) || wasm.savtools_edit_begin() !== 1) throw new Error('out of memory');
    const done = [];
    refusals = [];
    for (const request of requests) {
      if (unread.has(request)) {
        refusals.push({ kind: 'not-read', text: `${sentence(unread.get(request))} It was not put on the disk.` });
        continue;
      }
      const result = runChange(request);
      if (result === null) throw new Error('out of memory');
      request.result = result;
      if (result.outcome === 'done') done.push(request);
      else refusals.push(refusalOf(request, result));
    }
    if (done.length > 0) {
      edits.push(...done);
      if (!writeChanges(pair)) {
        edits.length -= done.length;
        throw new Error('out of memory');
      }
      offerChanges();
    }
    if (edits.length === 0) clearOffers();
    putStatus = stepWords(done, refusals.length);
    report = moduleReportJson();
    editable = diskToChange();
    drawReport();
  }

  // Changes wait their turn, each after the one before, so that they pile
  // up; a choice of files makes those still waiting stop.  The page is
  // busy from the moment one is asked for.
  let changeQueue = Promise.resolve();

  function queueChange(requests, then) {
    const fresh = stamp('choice');
    ++pending;
    setState('busy');
    updateButtons();
    changeQueue = changeQueue
      .then(() => busyWith(fresh, async () => {
        await makeChanges(fresh, requests);
        if (then && fresh()) then();
      }, (error) => {
        putStatus = error instanceof ReadFailure ? sentence(failureWords(error))
          : 'The change did not fit in the memory this browser gives the page; nothing was changed.';
        drawReport();
      }, { clears: false }))
      .finally(settle);
  }

  function putFiles(files) {
    const folder = ui.putFolder.value;
    queueChange([...files].map((file) => {
      const at = new Date(file.lastModified);
      return { kind: 'put', file, folder, name: file.name, time: [at.getFullYear(), at.getMonth() + 1,
        at.getDate(), at.getHours(), at.getMinutes(), at.getSeconds()] };
    }));
  }

  function deleteFile(file) {
    queueChange([{ kind: 'delete', path: file.path }], () => {
      // The focus stays in the list: on the file's row, if it is still
      // there (deleted from the chosen disk), else on the list's first.
      const row = [...ui.files.children].find((item) => item.dataset.file === file.path);
      (row ?? ui.files).querySelector('button')?.focus();
    });
  }

  // Why no file can be put on the disk: null where files can be put,
  // else a kind and words ('' where no disk is listed to put them on).
  function whyNoChanges() {
    const { sav, dsk } = chosen();
    if (!wasm || !dsk || trouble.dsk !== null || (sav && trouble.sav !== null) || !report ||
        !report.filesystem) return { kind: 'no-disk', text: '' };
    if (warned('swapped') || warned('not-a-sav') || (sav && endsInsideRecord())) {
      return { kind: 'wrong-sav', text: 'Files can be put on the disk once the sav file chosen is one of ' +
        'this disk: see the warnings.' };
    }
    if (!editable) {
      return { kind: 'out-of-memory', text: 'Files cannot be put on this disk: the browser gave the page ' +
        'too little memory.' };
    }
    if (editable.begun === 2) {
      return { kind: 'too-long', text: 'Files can be put only on a disk as long as a floppy, ' +
        `${plural(layout.largest_disk, 'byte', 'bytes')} at most: this one${sav ? ', with the sav file applied,' : ''} ` +
        'is longer.' };
    }
    if (editable.outcome !== 'done') {
      return { kind: editable.outcome, text: `Files cannot be put on this disk: ${editable.text}.` };
    }
    return null;
  }

  const canChange = () => whyNoChanges() === null;

  function drawPut() {
    const why = whyNoChanges();
    ui.putNote.textContent = why ? why.text : '';
    ui.putBox.hidden = why !== null;
    ui.putOffer.classList.toggle('offered', edits.length > 0);
    ui.putStatus.textContent = putStatus;
    if (why !== null) return;
    ui.putFree.textContent = `The disk has ${plural(editable.free, 'byte', 'bytes')} free.`;
    const kept = ui.putFolder.value;
    const options = ['', ...editable.folders].map((path) => {
      const option = document.createElement('option');
      option.value = path;
      option.textContent = path === '' ? 'The root folder' : readablePath(path);
      return option;
    });
    ui.putFolder.replaceChildren(...options);
    ui.putFolder.value = editable.folders.includes(kept) ? kept : '';
  }

  // Where each file that the changes put on the disk came from, by its
  // path on the disk: the last put of that name, unless deleted since.
  function putsByPath() {
    const puts = new Map();
    for (const edit of edits) {
      if (edit.kind === 'delete') {
        puts.delete(edit.path);
        continue;
      }
      puts.set(edit.folder === '' ? edit.result.name : `${edit.folder}/${edit.result.name}`, edit);
    }
    return puts;
  }

  // The row's words for a file put on the disk: its name on the computer,
  // and the DOS name it got where that differs.
  function putWords(put, file) {
    const shown = readableName(put.result.name);
    const words = [put.result.changed ? `From ${put.name} on this computer, saved as ${shown}.`
      : `From ${put.name} on this computer.`];
    if (put.result.replaces) words.push('It replaced the file of that name.');
    if (file.after === 0) words.push('An empty file: it takes no room, only an entry in its folder.');
    return words.join(' ');
  }

  // The summary too: it words the records by what the report found.
  function drawReport() {
    drawSummary();
    drawWarnings();
    drawPut();
    drawFiles();
    updateButtons();
  }

  // Everything drawn again from what the page knows of the files the
  // inputs show.
  function drawAll() {
    drawMap();
    ui.dskNote.textContent = trouble.dsk ?? '';
    drawReport();
  }

  // ---- choosing files ----

  async function chooseSav(fresh) {
    const sav = ui.savFile.files[0];
    survey = null;
    report = null;
    drawAll();
    if (sav && sav.size > LARGEST_SAV) {
      trouble.sav = `${sav.name} is ${plural(sav.size, 'byte', 'bytes')} long, more than this page ` +
        `reads (${number(LARGEST_SAV)} bytes at most). Use the programs for it: savinfo first, ` +
        'to check it, then log2img.';
    } else if (sav) {
      const bytes = await still(fresh, readBytes(sav, sav.size));
      if (!putBytes(SAV, bytes, 0) || wasm.savtools_survey() === 0) {
        trouble.sav = `${sav.name} is more than this page can hold in a browser. Use the programs ` +
          'for it: savinfo first, to check it, then log2img.';
      } else {
        moduleSav = sav;
        survey = { file: sav, ...moduleJson('survey') };
      }
    }
    drawMap();
    drawReport();
    // The image may have changed while the sav file was read.
    await makeReport(stamp('choice'));
  }

  async function chooseDsk(fresh) {
    readAhead();
    report = null;
    image = null;
    drawAll();
    await makeReport(fresh);
  }

  const CHOOSERS = { sav: chooseSav, dsk: chooseDsk };

  // A choice of a file supersedes what older choices started.  What it
  // could not read is said in words beside its input, and everything is
  // drawn again without it.
  function choose(kind) {
    if (!wasm) return;
    const input = kind === 'sav' ? ui.savFile : ui.dskFile;
    taken[kind] = input.files[0] || null;
    trouble[kind] = null;
    forgetChanges();
    ++turns.choice;
    if (kind === 'sav') ++turns.sav;
    const fresh = stamp(kind === 'sav' ? 'sav' : 'choice');
    busyWith(fresh, () => CHOOSERS[kind](fresh), (error) => {
      // Choosing a sav file reads the image too, for the report.
      const { sav, dsk } = chosen();
      const which = error instanceof ReadFailure && error.file === dsk ? 'dsk'
        : error instanceof ReadFailure && error.file === sav ? 'sav' : kind;
      trouble[which] = sentence(failureWords(error));
      if (which === 'sav') survey = null;
      report = null;
      drawAll();
    });
  }

  // Chromium fires `cancel`, not `change`, when the file chosen is the
  // same one again, and yet hands the input a new File: taken in as a
  // choice, or the page would hold on to the old one.
  function maybeChose(kind) {
    const input = kind === 'sav' ? ui.savFile : ui.dskFile;
    if ((input.files[0] || null) !== taken[kind]) choose(kind);
  }

  function setFile(input, file) {
    const list = new DataTransfer();
    if (file) list.items.add(file);
    input.files = list.files;
  }

  // Swaps the two inputs' files (the image alone, with no sav file, goes
  // to the sav file's input), and takes both in afresh.
  function swapFiles() {
    const sav = ui.savFile.files[0];
    setFile(ui.savFile, ui.dskFile.files[0]);
    setFile(ui.dskFile, sav);
    readAhead();
    taken.dsk = ui.dskFile.files[0] || null;
    trouble.dsk = null;
    choose('sav');
  }

  // ---- wiring ----

  // A dropped file goes where its name says: .sav to the sav file input,
  // anything else to the image's.  Of several for one input, the last.
  function dropFiles(event) {
    event.preventDefault();
    document.body.classList.remove('dragging', 'over-list');
    // Dropped on a disk's list of files, they are for the disk: put on it,
    // or refused, saying why.
    const why = whyNoChanges();
    if (ui.filesSection.contains(event.target) && (why === null || why.text !== '')) {
      if (why === null) {
        putFiles(event.dataTransfer.files);
      } else {
        refusals = [why];
        putStatus = '';
        drawWarnings();
      }
      return;
    }
    const dropped = new Map();
    for (const file of event.dataTransfer.files) dropped.set(/\.sav$/i.test(file.name) ? 'sav' : 'dsk', file);
    for (const [kind, file] of dropped) {
      const input = kind === 'sav' ? ui.savFile : ui.dskFile;
      setFile(input, file);
      input.dispatchEvent(new Event('change'));
    }
  }

  function wire() {
    ui.savFile.addEventListener('change', () => choose('sav'));
    ui.dskFile.addEventListener('change', () => choose('dsk'));
    ui.savFile.addEventListener('cancel', () => maybeChose('sav'));
    ui.dskFile.addEventListener('cancel', () => maybeChose('dsk'));
    ui.apply.addEventListener('click', () => run(apply));
    ui.capture.addEventListener('click', () => run(capture));
    ui.files.addEventListener('click', onFiles);
    ui.putFiles.addEventListener('change', () => {
      const files = [...ui.putFiles.files];
      // Emptied, so that the same file chosen again is a choice again.
      ui.putFiles.value = '';
      if (files.length > 0 && canChange()) putFiles(files);
    });
    ui.putUndo.addEventListener('click', () => {
      edits = [];
      refusals = [];
      clearOffers();
      queueChange([], () => {
        putStatus = 'Every change is undone: the list is of the disk you chose again.';
        drawPut();
      });
    });
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
      const why = whyNoChanges();
      document.body.classList.toggle('over-list', ui.filesSection.contains(event.target) &&
                                     (why === null || why.text !== ''));
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging', 'over-list'));
    document.addEventListener('drop', dropFiles);
  }

  async function start() {
    setState('loading');
    drawAll();
    wire();
    try {
      await loadModule();
    } catch (error) {
      ui.explanation.textContent = `The page could not load its WebAssembly module (${error.message}). ` +
        'Opened from a folder, use savtools.html, the single-file page; this split one needs a web server.';
      setState('failed');
      return;
    }
    // The map is the module's disk.
    buildMap();
    drawMap();
    ui.explanation.textContent = '';
    // Files the browser kept from an earlier visit are taken in afresh.
    readAhead();
    taken.dsk = ui.dskFile.files[0] || null;
    if (ui.savFile.files.length > 0) choose('sav');
    else if (ui.dskFile.files.length > 0) choose('dsk');
    updateButtons();
    if (pending === 0) setState('ready');
  }

  start();
})();

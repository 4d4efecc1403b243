// The page around the module: files in, the programs' own conversion
// routines run, the result out as a download.  Nothing here reads or
// writes the record layout; the module does, with the programs' code.
'use strict';
(() => {
  const SECTORS = 1440;
  const SECTORS_PER_TRACK = 9;
  const SIDES = 2;
  const TRACKS = SECTORS / (SECTORS_PER_TRACK * SIDES);
  const IMAGE_BYTES = 737280;
  const SAV = 0;
  const DSK = 1;
  // The module's memory is 32-bit and holds the sav file and the result
  // together; a larger result is left to the programs.
  const LARGEST_RESULT = 2 ** 31;
  // An image up to this size (every floppy's) is read as soon as it is
  // chosen, while the sav file is surveyed; a larger one when needed.
  const READ_AHEAD = 16 * 2 ** 20;

  const ui = {};
  for (const id of ['sav-file', 'dsk-file', 'apply', 'capture', 'message', 'explanation',
                    'result', 'summary', 'sector-map', 'sector-detail']) {
    ui[id.replace(/-(.)/g, (_, c) => c.toUpperCase())] = document.getElementById(id);
  }

  let wasm = null;
  let survey = null;  // of the chosen sav file
  // The chosen sav file stays in the module once surveyed, so applying it
  // reads it no second time; capturing replaces it.
  let savInModule = false;
  let imageRead = null;  // { file, bytes: a promise of its ArrayBuffer }
  let pending = 0;  // file reads and conversions under way
  let resultUrl = null;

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
  }

  // A fresh view each time: a view of the memory goes stale when it grows.
  // Addresses past 2 GB come back negative unless made unsigned.
  const memoryBytes = (at, length) => new Uint8Array(wasm.memory.buffer, at >>> 0, length >>> 0);

  function readAhead() {
    const dsk = ui.dskFile.files[0];
    imageRead = dsk && dsk.size <= READ_AHEAD ? { file: dsk, bytes: dsk.arrayBuffer() } : null;
    // A failed read is reported when the bytes are asked for.
    if (imageRead) imageRead.bytes.catch(() => {});
  }

  async function readBytes(file, length) {
    if (imageRead && imageRead.file === file) {
      const whole = await imageRead.bytes;
      return new Uint8Array(whole, 0, Math.min(length, whole.byteLength));
    }
    return new Uint8Array(await file.slice(0, length).arrayBuffer());
  }

  // Copies the first LENGTH bytes of FILE into the module's file WHICH,
  // with room to grow to CAPACITY.  False when the memory cannot be had.
  async function putFile(which, file, length, capacity) {
    const bytes = await readBytes(file, length);
    const at = wasm.savtools_create_file(which, bytes.length, Math.max(bytes.length, capacity));
    if (at === 0) return false;
    memoryBytes(at, bytes.length).set(bytes);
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

  function offer(which, name) {
    const size = wasm.savtools_file_size(which);
    const blob = new Blob([memoryBytes(wasm.savtools_file_data(which), size)],
                          { type: 'application/octet-stream' });
    resultUrl = URL.createObjectURL(blob);
    ui.result.textContent = `Save ${name} (${plural(size, 'byte', 'bytes')})`;
    ui.result.download = name;
    ui.result.href = resultUrl;
    ui.explanation.textContent = 'Done. The files you chose are unchanged.';
  }

  function fail(message, explanation) {
    ui.message.textContent = message;
    ui.explanation.textContent = explanation;
  }

  function whatFailed(message, readError, writeError) {
    if (message === 'Read error.') return readError;
    if (message === 'Write error.') return writeError;
    return 'The conversion could not open its files.';
  }

  const NO_MEMORY = 'The result did not fit in the memory this browser gives the page; ' +
    'nothing is offered to save.';

  function tooLarge(what) {
    fail('', `${what} That is more than this page can hold in a browser. ` +
      'Use the log2img program instead: on disk it writes such an image as a sparse file.');
  }

  // ---- the two conversions ----

  async function apply() {
    const sav = ui.savFile.files[0];
    const dsk = ui.dskFile.files[0];
    const needed = wasm.savtools_image_size_after(dsk.size);
    if (needed > LARGEST_RESULT) {
      tooLarge(`Its record for sector ${number(survey.largest)} would make the image ` +
        `${plural(needed, 'byte', 'bytes')} long.`);
      return;
    }
    if (!savInModule && !await putFile(SAV, sav, sav.size, 0)) {
      tooLarge('The sav file does not fit.');
      return;
    }
    savInModule = true;
    if (!await putFile(DSK, dsk, dsk.size, needed)) {
      tooLarge(`The sav file and an image of ${plural(needed, 'byte', 'bytes')} together do not fit.`);
      return;
    }
    if (wasm.savtools_apply() === 0) {
      offer(DSK, dsk.name);
      return;
    }
    const message = programMessage();
    fail(message, whatFailed(message,
      `The sav file ends inside a record: its last ${plural(survey.trailing, 'byte is', 'bytes are')} ` +
      'not a whole 516-byte record, so log2img stops there and nothing is offered to save.',
      NO_MEMORY));
  }

  // img2log reads no more than the first 1440 sectors, so no more is
  // loaded; one sector over shows that the image goes on.
  async function capture() {
    const dsk = ui.dskFile.files[0];
    wasm.savtools_remove_files();
    savInModule = false;
    if (!await putFile(DSK, dsk, IMAGE_BYTES + 512, 0) ||
        wasm.savtools_create_file(SAV, 0, SECTORS * 516) === 0) {
      fail('', NO_MEMORY);
      return;
    }
    if (wasm.savtools_capture() === 0) {
      offer(SAV, `${dsk.name.replace(/\.[^.]*$/, '')}.sav`);
      return;
    }
    const message = programMessage();
    fail(message, whatFailed(message,
      `The image is shorter than 720 KB: it holds ${plural(dsk.size, 'byte', 'bytes')}, and a sav ` +
      `file takes its first ${number(IMAGE_BYTES)} (1440 sectors of 512 bytes). ` +
      'Nothing is offered to save.',
      NO_MEMORY));
  }

  // Runs WORK with the buttons held off; the page is ready again (and
  // says so in body[data-state]) when nothing is left under way.
  async function busyWith(work, failure) {
    ++pending;
    setState('busy');
    updateButtons();
    clearOutcome();
    try {
      await work();
    } catch (error) {
      fail('', failure(error));
    } finally {
      --pending;
      updateButtons();
      if (pending === 0) setState('ready');
    }
  }

  function run(conversion) {
    return busyWith(conversion,
      (error) => `The browser could not read a file (${error.message}); nothing is offered to save.`);
  }

  function updateButtons() {
    const dsk = ui.dskFile.files.length > 0;
    ui.apply.disabled = !wasm || pending > 0 || !dsk || !survey;
    ui.capture.disabled = !wasm || pending > 0 || !dsk;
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
    ui.sectorMap.addEventListener('keydown', moveInMap);
  }

  function showSector(element) {
    if (!element.dataset || element.dataset.sector === undefined) return;
    ui.sectorDetail.textContent = describeSector(Number(element.dataset.sector));
  }

  const MOVES = {
    ArrowLeft: -1, ArrowRight: 1, ArrowUp: -SECTORS_PER_TRACK * SIDES,
    ArrowDown: SECTORS_PER_TRACK * SIDES, Home: -SECTORS, End: SECTORS,
  };

  // One stop in the tab order; the arrow keys move within the map.
  function moveInMap(event) {
    if (!(event.key in MOVES)) return;
    event.preventDefault();
    const next = Math.min(SECTORS - 1, Math.max(0, activeCell + MOVES[event.key]));
    cells[activeCell].tabIndex = -1;
    cells[activeCell].classList.remove('active');
    activeCell = next;
    cells[next].tabIndex = 0;
    cells[next].classList.add('active');
    cells[next].focus();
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
    const parts = [`${plural(s.records, 'record writes', 'records write')} ` +
      `${plural(s.distinct, 'distinct sector', 'distinct sectors')}.`];
    if (s.pastDisk > 0) {
      parts.push(`${plural(s.pastDisk, 'record falls', 'records fall')} past sector 1439, ` +
        `outside the map; the largest sector is ${number(s.largest)}, so log2img makes the ` +
        `image at least ${plural(wasm.savtools_image_size_after(0), 'byte', 'bytes')} long.`);
    } else {
      parts.push('None falls past sector 1439.');
    }
    if (s.trailing >= 4) {
      parts.push(`The file ends inside a record (${plural(s.trailing, 'byte', 'bytes')} over): ` +
        'log2img would apply the records before it and then fail with "Read error.".');
    } else if (s.trailing > 0) {
      parts.push(`${plural(s.trailing, 'stray byte', 'stray bytes')} after the last record ` +
        'cannot hold a sector number; log2img drops them.');
    }
    ui.summary.textContent = parts.join(' ');
  }

  async function chooseSav() {
    survey = null;
    savInModule = false;
    const sav = ui.savFile.files[0];
    if (sav) {
      wasm.savtools_remove_files();
      if (!await putFile(SAV, sav, sav.size, 0) || wasm.savtools_survey() === 0) {
        ui.summary.textContent = 'This sav file is more than this page can hold in a browser; ' +
          'use the log2img program for it.';
      } else {
        const words = new Uint32Array(wasm.memory.buffer, wasm.savtools_survey_result() >>> 0,
                                      SECTORS + 5);
        survey = {
          counts: Array.from(words.subarray(0, SECTORS)),
          records: words[SECTORS], distinct: words[SECTORS + 1], pastDisk: words[SECTORS + 2],
          largest: words[SECTORS + 3], trailing: words[SECTORS + 4],
        };
        savInModule = true;
        summarize();
      }
    }
    drawMap();
  }

  // ---- wiring ----

  function whenChosen(input, then) {
    input.addEventListener('change', () => {
      if (!wasm) return;
      busyWith(then, (error) => `The browser could not read ${input.files[0].name} (${error.message}).`);
    });
  }

  // A dropped file goes where its name says: .sav to the sav file input,
  // anything else to the image's.
  function dropFiles(event) {
    event.preventDefault();
    document.body.classList.remove('dragging');
    for (const file of event.dataTransfer.files) {
      const input = /\.sav$/i.test(file.name) ? ui.savFile : ui.dskFile;
      const list = new DataTransfer();
      list.items.add(file);
      input.files = list.files;
      input.dispatchEvent(new Event('change'));
    }
  }

  function wire() {
    whenChosen(ui.savFile, chooseSav);
    whenChosen(ui.dskFile, async () => readAhead());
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
    if (ui.savFile.files.length > 0) await chooseSav();
    readAhead();
    updateButtons();
    setState('ready');
  }

  start();
})();

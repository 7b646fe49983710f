// The page around qvmod: loads it, starts the sound on the first click (or at once where
// the browser allows), gives it songs from the address, the file picker and drops, shows
// its screen and passes on the keys. window.qvmod is the player for tests and embedding.
'use strict';
(function () {
  const kCardRate = 19294;  // the card's 19293.75 Hz, to the whole frame the page's sound takes
  const kLargestSong = 64 * 1024 * 1024;
  const kSongsDir = '/songs/';

  const canvas = document.getElementById('screen');
  const line = document.getElementById('line');
  const startButton = document.getElementById('start');
  const saveButton = document.getElementById('save');
  const screen = canvas.getContext('2d', { alpha: false });
  let image = null;     // the picture as the canvas is to show it
  let changed = null;   // its rows { first, end } not on the canvas yet
  let painting = 0;     // the animation frame that puts them there

  let module = null;
  let audio = null;
  let node = null;
  let given = 0;   // frames handed to the worklet, less those it let go
  let report = { taken: 0, at: 0, dry: true };  // the worklet's last word
  let taken = 0;   // frames the worklet has played, as far as the page knows
  let state = 'loading';
  let seconds = 0;
  let mode = 'text';
  let song = null;  // the name in the songs folder of what plays, or null for the selector
  let running = null;
  const keys = [];  // taken by qvmod while it waits

  function say(text) { line.textContent = text; }

  // What the worklet has played: its last count, and since then what the context's clock
  // has rendered, unless it was dry; never more than it was given.
  function played() {
    let now = report.taken;
    if (audio && !report.dry) {
      const rendered = Math.round(audio.currentTime * audio.sampleRate) - report.at;
      now = Math.min(given, now + Math.max(0, rendered));
    }
    taken = Math.max(taken, now);
    return taken;
  }

  // What qvmod calls while it runs.
  const page = {
    rate: () => (audio ? audio.sampleRate : kCardRate),
    held: () => Math.max(0, given - played()),
    give(samples) {
      const copy = new Float32Array(samples);
      given += copy.length / 2;
      node.port.postMessage(copy, [copy.buffer]);
    },
    stop() { if (node) node.port.postMessage('stop'); },
    // Rows from `first` on, as bytes red, green, blue, alpha; the canvas holds the picture
    // at its own size and the page shows it at 4:3, as the window does. Each frame the
    // browser paints costs far more than the pixels in it, so what changed is put on the
    // canvas once, when the browser is about to paint, and not at all while the page is
    // hidden.
    draw(rgba, width, height, first, screenMode) {
      mode = screenMode === 0x13 ? '13h' : 'text';
      if (!image || image.width !== width || image.height !== height) {
        image = new ImageData(width, height);
        changed = { first: 0, end: height };
      }
      image.data.set(rgba, first * width * 4);
      const end = first + rgba.length / (4 * width);
      changed = changed ? { first: Math.min(changed.first, first), end: Math.max(changed.end, end) }
                        : { first, end };
      if (!painting) painting = requestAnimationFrame(paint);
    },
    clock(at) { seconds = at; },
    // The song of the folder that plays now: n and p go from one to another.
    song(name) {
      song = name;
      saveButton.disabled = false;
      say('Playing ' + name);
    },
    nextKey: () => keys.shift(),
    paused: () => state === 'paused',
    note(text) {
      console.log(text.trimEnd());
      say(text.trim());
    },
  };

  function paint() {
    painting = 0;
    if (!changed) return;
    if (canvas.width !== image.width || canvas.height !== image.height) {
      canvas.width = image.width;
      canvas.height = image.height;
    }
    screen.putImageData(image, 0, 0, 0, changed.first, image.width, changed.end - changed.first);
    changed = null;
  }

  function words(list) { return list.join('\n'); }

  async function openSound() {
    if (audio) return;
    audio = new AudioContext({ sampleRate: kCardRate, latencyHint: 'playback' });
    await audio.audioWorklet.addModule('qvmod-worklet.js');
    node = new AudioWorkletNode(audio, 'qvmod-sound', { outputChannelCount: [2] });
    node.port.onmessage = (e) => {
      given -= e.data.dropped;
      report = e.data;
    };
    node.connect(audio.destination);
  }

  // One run: the song named, or the file selector over the songs folder.
  async function play(name) {
    if (running) return;
    song = name;
    state = 'playing';
    saveButton.disabled = !name;
    say(name ? 'Playing ' + name : 'Choose a song');
    canvas.focus();
    const args = name ? [name] : [];
    running = module.ccall('qvmod_run', 'number', ['string'], [words(args)], { async: true });
    try {
      const code = await running;
      say(code === 0 || code === 255 ? (song || 'qvmod') + ' ended'
                                     : 'qvmod ended with exit code ' + code);
    } catch (e) {
      say('qvmod stopped: ' + e);
    }
    running = null;
    state = 'ended';
  }

  // The folder's time is moved on by hand, as the page's in-memory files do not, so that
  // the PC's DOS, which lists a folder anew only when its time changes, sees the song. The
  // time is seen in whole seconds: each step is one at least.
  function keep(name, bytes) {
    module.FS.writeFile(kSongsDir + name, bytes);
    const stamp = Math.max(Date.now(), module.FS.stat(kSongsDir).mtime.getTime() + 1000);
    module.FS.utime(kSongsDir, stamp, stamp);
  }

  async function take(file) {
    if (file.size > kLargestSong) {
      say(file.name + ': larger than 64 MB, not loaded');
      return;
    }
    keep(file.name, new Uint8Array(await file.arrayBuffer()));
    if (!running) start(file.name);
    else say(file.name + ' is in the songs folder');
  }

  async function fetchSong(name) {
    if (module.FS.analyzePath(kSongsDir + name).exists) return true;
    say('Fetching ' + name + '...');
    try {
      const response = await fetch(name);
      if (!response.ok) throw new Error('the site answers ' + response.status);
      const length = Number(response.headers.get('Content-Length') || 0);
      if (length > kLargestSong) throw new Error('larger than 64 MB');
      const bytes = new Uint8Array(await response.arrayBuffer());
      if (bytes.length > kLargestSong) throw new Error('larger than 64 MB');
      keep(name.split('/').pop(), bytes);
      return true;
    } catch (e) {
      say('Cannot fetch ' + name + ': ' + e.message);
      state = 'ready';
      return false;
    }
  }

  async function start(name) {
    try {
      await openSound();
      await audio.resume();
    } catch (e) {
      say('No sound in this browser: ' + e.message);
      return;
    }
    startButton.hidden = true;
    play(name);
  }

  // The bytes that --headless --time-limit SECONDS --quiet-end --wav writes, from a
  // qvmod of its own, so that the one playing goes on.
  async function renderWav(name, limit) {
    const renderer = await instance(null);
    const from = kSongsDir + name;
    if (!module.FS.analyzePath(from).exists && !(await fetchSong(name))) {
      throw new Error('no song ' + name);
    }
    renderer.FS.writeFile(from, module.FS.readFile(from));
    const args = ['--headless'];
    if (limit !== undefined) args.push('--time-limit', String(limit), '--quiet-end');
    args.push('--wav', '/render.wav', name);
    const code = await renderer.ccall('qvmod_run', 'number', ['string'], [words(args)],
                                      { async: true });
    if (code !== 0) throw new Error('the render ended with exit code ' + code);
    return renderer.FS.readFile('/render.wav');
  }

  async function saveWav() {
    if (!song) return;
    saveButton.disabled = true;
    say('Rendering ' + song + '...');
    try {
      const bytes = await renderWav(song);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }));
      link.download = song.replace(/\.[^.]*$/, '') + '.wav';
      link.click();
      URL.revokeObjectURL(link.href);
      say(song + ' saved');
    } catch (e) {
      say('Save WAV: ' + e.message);
    }
    saveButton.disabled = false;
  }

  // Space is the page's own, as the player's program never reads it while a song plays.
  async function pause() {
    if (state === 'playing' && song) {
      state = 'paused';
      await audio.suspend();
      say(song + ' paused');
    } else if (state === 'paused') {
      await audio.resume();
      state = 'playing';
      say('Playing ' + song);
    }
  }

  function key(e, event) {
    if (!running || e.ctrlKey && e.code === 'KeyR') return;
    e.preventDefault();
    if (e.code === 'Space' && song) {
      if (event === 0) pause();
      return;
    }
    // n and p go on from a pause, as the song they leave for plays at once.
    if (state === 'paused' && event === 0 && (e.code === 'KeyN' || e.code === 'KeyP')) pause();
    keys.push({ code: e.code, key: e.key, event });
  }

  canvas.addEventListener('keydown', (e) => key(e, e.repeat ? 1 : 0));
  canvas.addEventListener('keyup', (e) => key(e, 2));
  canvas.addEventListener('dragover', (e) => {
    e.preventDefault();
    canvas.classList.add('dropping');
  });
  canvas.addEventListener('dragleave', () => canvas.classList.remove('dropping'));
  canvas.addEventListener('drop', (e) => {
    e.preventDefault();
    canvas.classList.remove('dropping');
    for (const file of e.dataTransfer.files) take(file);
  });
  document.getElementById('pick').addEventListener('change', (e) => {
    for (const file of e.target.files) take(file);
  });
  saveButton.addEventListener('click', saveWav);
  startButton.addEventListener('click', () => start(song));

  window.qvmod = {
    status: () => ({ state, seconds, frames: played(), mode }),
    renderWav,
  };

  // qvmod's code and files, fetched once for the player and its renders.
  let files = null;

  // Fetches the code and the files side by side, saying how far it has come.
  async function load(names) {
    const soFar = names.map(() => 0);
    const totals = names.map(() => 0);
    const kilobytes = (n) => Math.ceil(n / 1024).toLocaleString('en');
    const show = () => {
      const got = soFar.reduce((a, b) => a + b);
      const all = totals.every((t) => t > 0) ? totals.reduce((a, b) => a + b) : 0;
      say('Loading qvmod: ' + kilobytes(got) + (all ? ' of ' + kilobytes(all) : '') + ' KB');
    };
    show();
    return Promise.all(names.map(async (name, i) => {
      const response = await fetch(name);
      if (!response.ok) throw new Error(name + ': the site answers ' + response.status);
      totals[i] = Number(response.headers.get('Content-Length') || 0);
      const chunks = [];
      for (const reader = response.body.getReader(); ;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        soFar[i] += value.length;
        show();
      }
      const bytes = new Uint8Array(soFar[i]);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      return bytes.buffer;
    }));
  }

  // A qvmod of the code and files fetched; each has its own copy of the files.
  function instance(pageSide) {
    return createQvmod({
      qvmodPage: pageSide,
      wasmBinary: files.wasm,
      getPreloadedPackage: () => files.data.slice(0),
    });
  }

  load(['qvmod.wasm', 'qvmod.data']).then(([wasm, data]) => {
    files = { wasm, data };
    say('Starting qvmod...');
    return instance(page);
  }).then(async (player) => {
    module = player;
    state = 'ready';
    const asked = new URLSearchParams(location.search).get('song');
    song = asked ? asked.split('/').pop() : null;
    if (asked && !(await fetchSong(asked))) return;
    // Sound may start at once where the browser allows it; otherwise on a click.
    const probe = new AudioContext();
    const allowed = probe.state === 'running';
    probe.close();
    if (allowed) {
      start(song);
    } else {
      say('Click to start' + (song ? ' ' + song : ''));
      startButton.hidden = false;
    }
  }, (e) => say('qvmod did not load: ' + (e.message || e)));
})();

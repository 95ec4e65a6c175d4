// page.js — the page around FRAMEGET: the canvas and its overscan, the keyboard, mouse and
// touch as the PC's input (with on-screen keys and a text field for phones), the buttons for
// what the browser keeps for itself (filter wheel, fullscreen, screenshot, mute), the speaker
// through an audio worklet, the webcam or a picture file as the camera (open only while the
// program looks through it), and the pictures the program saves: kept in the browser's
// storage, listed with a thumbnail, offered as downloads, as PNG and all in one ZIP.
'use strict';

(function () {
  // The module's code is fetched and compiled first, while the rest of the page and
  // frameget.js load; frameget.js then only instantiates it.
  const compiled = (() => {
    const response = fetch('frameget.wasm', { credentials: 'same-origin' }).then((r) => {
      if (!r.ok) throw new Error(`failed to load frameget.wasm (${r.status})`);
      return r;
    });
    if (WebAssembly.compileStreaming)
      return response.then((r) => WebAssembly.compileStreaming(r).catch(() =>
        fetch('frameget.wasm', { credentials: 'same-origin' }).then((again) => again.arrayBuffer()).then(WebAssembly.compile)));
    return response.then((r) => r.arrayBuffer()).then(WebAssembly.compile);
  })();
  compiled.catch(() => {});  // told through onAbort once the module asks for it
  openStorage();
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const monitor = $('monitor');
  const context = canvas.getContext('2d');
  // The screen as the program drew it, at its own size; the canvas shows it enlarged.
  const frame = document.createElement('canvas');
  [frame.width, frame.height] = [320, 200];  // the size the page is first laid out for
  const frameContext = frame.getContext('2d');
  let imageData = null;

  // The PC keys by the browser's physical key codes (the names are the PC table's).
  const codeToKey = {
    Escape: 'esc', Minus: 'minus', Equal: 'equals', Backspace: 'backspace', Tab: 'tab',
    BracketLeft: 'left_bracket', BracketRight: 'right_bracket', Enter: 'enter',
    Semicolon: 'semicolon', Quote: 'apostrophe', Backquote: 'grave', Backslash: 'backslash',
    Comma: 'comma', Period: 'period', Slash: 'slash', Space: 'space',
    NumpadMultiply: 'kp_star', NumpadSubtract: 'kp_minus', NumpadAdd: 'kp_plus',
    NumpadDecimal: 'kp_period', NumpadEnter: 'kp_enter', NumpadDivide: 'kp_slash',
    Home: 'home', ArrowUp: 'up', PageUp: 'page_up', ArrowLeft: 'left', ArrowRight: 'right',
    End: 'end', ArrowDown: 'down', PageDown: 'page_down', Insert: 'insert', Delete: 'delete',
  };
  for (let i = 0; i <= 9; ++i) {
    codeToKey['Digit' + i] = String(i);
    codeToKey['Numpad' + i] = 'kp_' + i;
  }
  for (let c = 65; c <= 90; ++c) codeToKey['Key' + String.fromCharCode(c)] = String.fromCharCode(c + 32);
  for (let i = 1; i <= 12; ++i) codeToKey['F' + i] = 'f' + i;
  const keyNames = [...new Set(Object.values(codeToKey))];
  const keyIndex = new Map(keyNames.map((name, i) => [name, i]));

  // The US key of each ASCII character, for the characters the text field sends.
  const charToKey = new Map([[' ', 'space'], ['-', 'minus'], ['_', 'minus'], ['=', 'equals'],
    ['+', 'equals'], ['[', 'left_bracket'], ['{', 'left_bracket'], [']', 'right_bracket'],
    ['}', 'right_bracket'], [';', 'semicolon'], [':', 'semicolon'], ["'", 'apostrophe'],
    ['"', 'apostrophe'], ['`', 'grave'], ['~', 'grave'], ['\\', 'backslash'], ['|', 'backslash'],
    [',', 'comma'], ['<', 'comma'], ['.', 'period'], ['>', 'period'], ['/', 'slash'], ['?', 'slash']]);
  [...')!@#$%^&*('].forEach((c, i) => charToKey.set(c, String(i)));

  // What the browser keeps for itself: reload, fullscreen, developer tools, zoom, the address
  // bar, find, print, bookmark, back and forward, and whatever the Meta key does.
  const browserKeys = new Set(['F5', 'F11', 'F12']);
  const browserCtrlKeys = new Set(['Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract',
    'Numpad0', 'KeyL', 'KeyF', 'KeyP', 'KeyD']);
  function browserKeeps(e) {
    if (e.metaKey || browserKeys.has(e.code)) return true;
    if (e.altKey && !e.ctrlKey && (e.code === 'ArrowLeft' || e.code === 'ArrowRight')) return true;
    return e.ctrlKey && !e.altKey && browserCtrlKeys.has(e.code);
  }

  const event = { keyDown: 1, keyUp: 2, pointer: 3, buttonDown: 4, buttonUp: 5, filter: 6, blur: 7,
    autoFilter: 8, cameraOpening: 9 };
  const typedNothing = -1;
  const modsNumLock = 8;

  // The program's scenes, as it tells them.
  const scene = { menu: 0, liveView: 1, naming: 2, help: 3, red: 4, green: 5, blue: 6 };
  const sceneNames = ['Menu', 'Live view', 'Naming a picture', 'Help',
    'Colour prompt: put the red filter in', 'Colour prompt: put the green filter in',
    'Colour prompt: put the blue filter in'];
  const cameraScenes = new Set([scene.liveView, scene.red, scene.green, scene.blue]);

  // The program's waits: a timer, or the next input event, whichever comes first; a wait of
  // 0 is one turn of the event loop through a message port, which timers would clamp.
  const channel = new MessageChannel();
  let yielded = null;
  channel.port1.onmessage = () => { const f = yielded; yielded = null; if (f) f(); };
  let waiter = null, waitTimer = 0;
  function wakeSoon() {
    if (!waiter) return;
    const f = waiter;
    waiter = null;
    clearTimeout(waitTimer);
    yielded = f;
    channel.port2.postMessage(0);
  }

  const touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;

  const fg = {
    events: [],
    keyNames,
    pictureGeneration: 0,
    frames: 0,
    ended: null,
    sceneShown: null,
    screenSize: [320, 200],
    sleep(ms, wake) {
      if (ms <= 0 || fg.events.length) {
        yielded = wake;
        channel.port2.postMessage(0);
        return;
      }
      waiter = wake;
      waitTimer = setTimeout(() => { if (waiter === wake) { waiter = null; wake(); } }, ms);
    },
    present(pixels, width, height, border) {
      if (frame.width !== width || frame.height !== height) {
        frame.width = width;
        frame.height = height;
        imageData = null;
        fg.screenSize = [width, height];
        layout();
      }
      if (!imageData) imageData = frameContext.createImageData(width, height);
      imageData.data.set(pixels);
      frameContext.putImageData(imageData, 0, 0);
      showFrame();
      const colour = '#' + border.toString(16).padStart(6, '0');
      if (monitor.style.backgroundColor !== colour) monitor.style.backgroundColor = colour;
      if (fg.frames++ === 0) {
        fg.firstFrameMs = performance.now();
        setTimeout(keepSiteOffline, 0);  // once the program has handed the thread back
        clearTimeout(loadTimer);
        $('load-stalled').hidden = true;
        setStatus('');
      }
    },
    audioRate: () => sound.rate,
    audioPush: (samples, first, last) => sound.push(samples, first, last),
    cameraSource: () => camera.source,
    cameraSize: () => camera.size(),
    cameraRead: (rgba, w, h) => camera.read(rgba, w, h),
    pictureUnreadable(text) {
      notice('camera', text);
      camera.source = 0;
      $('camera-name').textContent = 'built-in pattern';
    },
    filesClosed: () => pictures.scan(),
    // Returns true when the camera is being opened for this scene.
    scene(s, detail) {
      const before = fg.sceneShown;
      fg.sceneShown = s;
      if (s !== before) $('scene').textContent = sceneNames[s] ?? '';
      $('view-keys').hidden = s !== scene.liveView;
      $('menu-boxes').hidden = s !== scene.menu;
      // Focus on a control that has just been hidden goes back to the screen.
      if (document.activeElement?.closest('[hidden]')) canvas.focus();
      if (s === scene.naming) nameField.open(detail);
      else nameField.close();
      return camera.follow();
    },
    filterShown(i) {
      document.querySelectorAll('#filters button').forEach((b) =>
        b.setAttribute('aria-pressed', String(b.dataset.filter === filters[i])));
      $('filter-name').textContent = filters[i];
    },
    programEnded(status) {
      fg.ended = status;
      setStatus(`FRAMEGET has ended (exit status ${status}).`);
      $('ended').hidden = false;
      $('scene').textContent = 'Ended';
      document.body.classList.add('ended');
      nameField.close();
      $('view-keys').hidden = true;
      $('menu-boxes').hidden = true;
      camera.release();
      sound.close();
    },
    loadFailed() {
      clearTimeout(loadTimer);
      setStatus('The program could not be loaded (network). Check the connection and try again.');
      $('load-stalled').hidden = false;
      $('load-stalled').querySelector('p').textContent = 'The program could not be loaded.';
    },
  };

  function queue(kind, a = 0, b = 0, c = 0) {
    if (fg.ended !== null) return;  // nobody reads them any more
    fg.events.push(kind, a, b, c);
    wakeSoon();
  }
  // A PC key pressed and let go, as an on-screen key or the text field sends it.
  function tap(name, typed = 0, mods = modsNumLock) {
    const i = keyIndex.get(name);
    if (i === undefined) return;
    queue(event.keyDown, i, mods, typed);
    queue(event.keyUp, i, 0);
  }

  function setStatus(text) {
    $('status').textContent = text;
    $('status').hidden = !text;
  }
  // One line for each thing that is missing (the camera, the sound), so none hides another.
  const notices = new Map();
  function notice(topic, text) {
    if (text) notices.set(topic, text);
    else notices.delete(topic);
    $('notices').replaceChildren(...[...notices.values()].map((t) => {
      const p = document.createElement('p');
      p.className = 'notice';
      p.textContent = t;
      return p;
    }));
  }

  // ---- Layout: the 4:3 picture at a whole multiple of 320 x 240 where it fits, the width
  // of the screen on a phone. The canvas holds the screen enlarged by whole numbers of
  // pixels (every row and column the same height and width), which the browser then fits
  // to the size shown with one smooth pass: sharp, and even.
  const units = self.framegetLayout;  // layout.js, made from the program's layout header
  let shownW = units.pictureWidth, shownH = units.pictureHeight;
  function layout() {
    const side = $('side').getBoundingClientRect();
    const wide = window.innerWidth > 900;
    const unitW = units.pictureWidth + 2 * units.borderX;  // with the overscan band
    const unitH = units.pictureHeight + 2 * units.borderY;
    let scale;
    if (document.fullscreenElement) {
      scale = Math.min(window.innerWidth / unitW, window.innerHeight / unitH);
    } else if (!wide) {
      scale = window.innerWidth / unitW;  // a phone: the width of the screen
    } else {
      const availW = window.innerWidth - side.width - 16, availH = window.innerHeight - 16;
      const fit = Math.min(availW / unitW, availH / unitH);
      scale = fit >= 1 ? Math.floor(fit * devicePixelRatio) / devicePixelRatio : Math.max(0.25, fit);
    }
    shownW = units.pictureWidth * scale;
    shownH = units.pictureHeight * scale;
    canvas.style.width = `${shownW}px`;
    canvas.style.height = `${shownH}px`;
    monitor.style.padding = `${units.borderY * scale}px ${units.borderX * scale}px`;
    const [w, h] = fg.screenSize;
    const kx = Math.max(1, Math.min(8, Math.ceil((shownW * devicePixelRatio) / w - 0.01)));
    const ky = Math.max(1, Math.min(8, Math.ceil((shownH * devicePixelRatio) / h - 0.01)));
    if (canvas.width !== w * kx || canvas.height !== h * ky) {
      canvas.width = w * kx;
      canvas.height = h * ky;
      showFrame();
    }
  }
  function showFrame() {
    context.imageSmoothingEnabled = false;
    context.drawImage(frame, 0, 0, canvas.width, canvas.height);
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', () => {
    layout();
    if (!document.fullscreenElement && navigator.keyboard?.unlock) navigator.keyboard.unlock();
  });

  // ---- Keyboard: the program's only while its screen has focus; Tab moves focus.
  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
           (e.getModifierState && e.getModifierState('NumLock') ? modsNumLock : 0);
  }
  // The character a key types: an ASCII one, nothing (a letter with an accent, a dead key),
  // or 0 for a key that names itself (Enter, the arrows), which types as the US table says.
  function typedBy(key) {
    if (/^[\x20-\x7e]$/.test(key)) return key.charCodeAt(0);
    if (key === 'Dead' || [...key].length === 1) return typedNothing;
    return 0;
  }
  canvas.addEventListener('keydown', (e) => {
    sound.start();
    if (e.code === 'Tab' && !e.ctrlKey && !e.altKey) return;  // focus moves on
    if (browserKeeps(e)) return;
    if (e.code === 'AltLeft' || e.code === 'AltRight') { e.preventDefault(); return; }
    const name = codeToKey[e.code];
    if (name === undefined) return;
    e.preventDefault();
    if (e.repeat) return;  // the PC's typematic repeat is the host's own
    let mods = modifiers(e);
    let typed = typedBy(e.key);
    // AltGr, reported as Ctrl+Alt (as Windows does), gives the character it shows.
    const us = name.length === 1 ? name : null;
    const altGr = e.getModifierState('AltGraph') ||
      (e.ctrlKey && e.altKey && e.key.length === 1 && e.key.toLowerCase() !== us);
    if (altGr) mods &= ~(2 | 4);
    else if (e.ctrlKey || e.altKey) typed = typed === typedNothing ? 0 : typed;
    queue(event.keyDown, keyIndex.get(name), mods, typed);
  });
  canvas.addEventListener('keyup', (e) => {
    if (e.code === 'AltLeft' || e.code === 'AltRight') return queue(event.keyUp, -1, 0);
    const name = codeToKey[e.code];
    if (name !== undefined) queue(event.keyUp, keyIndex.get(name), e.altKey ? 1 : 0);
  });
  // Keys held when the screen loses focus are let go of.
  canvas.addEventListener('blur', () => queue(event.blur));
  window.addEventListener('blur', () => queue(event.blur));

  // ---- Mouse and touch on the canvas, in the screen's pixels (320 x 200 in both modes).
  function point(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * units.pointerWidth / r.width);
    const y = Math.floor((e.clientY - r.top) * units.pointerHeight / r.height);
    return [Math.max(0, Math.min(units.pointerWidth - 1, x)),
      Math.max(0, Math.min(units.pointerHeight - 1, y))];
  }
  const buttonBit = (e) => (e.pointerType === 'touch' ? 1 : [1, 4, 2][e.button] || 0);
  canvas.addEventListener('pointerdown', (e) => {
    sound.start();
    e.preventDefault();
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    const [x, y] = point(e);
    queue(event.buttonDown, buttonBit(e), x, y);
  });
  canvas.addEventListener('pointerup', (e) => {
    e.preventDefault();
    const [x, y] = point(e);
    queue(event.buttonUp, buttonBit(e), x, y);
  });
  canvas.addEventListener('pointercancel', (e) => queue(event.buttonUp, buttonBit(e), ...point(e)));
  canvas.addEventListener('pointermove', (e) => {
    const [x, y] = point(e);
    queue(event.pointer, x, y);
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- On-screen keys: the touch keys, and the live view's + and − for a laptop without
  // a keypad. Held while pressed; from the keyboard (Enter or Space on one) a tap.
  document.querySelectorAll('[data-key]').forEach((b) => {
    const i = keyIndex.get(b.dataset.key);
    let held = false;
    const up = () => { if (held) { held = false; queue(event.keyUp, i, 0); } };
    b.addEventListener('pointerdown', (e) => {
      sound.start();
      e.preventDefault();  // the name field keeps focus, and the phone its keyboard
      held = true;
      queue(event.keyDown, i, modsNumLock, 0);
    });
    b.addEventListener('pointerup', up);
    b.addEventListener('pointercancel', up);
    b.addEventListener('pointerleave', up);
    b.addEventListener('click', (e) => { if (e.detail === 0) tap(b.dataset.key); });
  });
  // The menu's boxes as page buttons: a click on the box, for those who use no pointer.
  document.querySelectorAll('[data-click]').forEach((b) => {
    const [x, y] = b.dataset.click.split(',').map(Number);
    b.addEventListener('click', () => {
      sound.start();
      queue(event.pointer, x, y);
      queue(event.buttonDown, 1, x, y);
      setTimeout(() => queue(event.buttonUp, 1, x, y), 60);
      canvas.focus();  // a name to type, or the live view's keys, go to the screen
    });
  });
  $('touch-keys').hidden = !touch;
  if (touch) document.body.classList.add('touch');

  // ---- The name field on a touch screen: a real text input, so the phone's keyboard comes
  // up. What is typed goes to the program as keys; the input then shows what the program's
  // field holds (upper case, at most its length), and nothing else.
  const nameInput = $('name-input');
  const nameField = {
    max: 8,
    text: '',
    open(max) {
      if (!touch) return;
      nameField.max = max || 8;
      nameField.text = '';
      nameInput.value = '';
      nameInput.maxLength = nameField.max;
      nameInput.hidden = false;
      nameInput.focus();
    },
    close() {
      if (nameInput.hidden) return;
      nameInput.hidden = true;
      if (document.activeElement === nameInput) canvas.focus();
    },
  };
  // The field's rule: codes 0x20 to 0x7F, letters and their neighbours to upper case.
  const fieldForm = (c) => String.fromCharCode(c >= 0x40 ? c & 0xDF : c);
  nameInput.addEventListener('input', () => {
    const typed = [...nameInput.value];
    let same = 0;
    while (same < typed.length && same < nameField.text.length &&
           fieldForm(typed[same].charCodeAt(0)) === nameField.text[same]) ++same;
    for (let n = nameField.text.length; n > same; --n) tap('backspace');
    nameField.text = nameField.text.slice(0, same);
    for (const ch of typed.slice(same)) {
      const c = ch.charCodeAt(0);
      if (ch.length !== 1 || c < 0x20 || c > 0x7E || nameField.text.length >= nameField.max) continue;
      const lower = ch.toLowerCase();
      const key = /[a-z0-9]/.test(lower) ? lower : charToKey.get(ch) ?? 'a';
      tap(key, c, modsNumLock | (ch !== lower || /[~!@#$%^&*()_+{}|:"<>?]/.test(ch) ? 1 : 0));
      nameField.text += fieldForm(c);
    }
    nameInput.value = nameField.text;
  });
  nameInput.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); tap('enter'); }
    else if (e.key === 'Escape') { e.preventDefault(); tap('esc'); }
  });

  // ---- Buttons: the filter wheel, fullscreen, screenshot, mute.
  const filters = ['none', 'red', 'green', 'blue'];
  document.querySelectorAll('#filters button').forEach((b) =>
    b.addEventListener('click', () => {
      const i = filters.indexOf(b.dataset.filter);
      queue(event.filter, i);
      fg.filterShown(i);
    }));
  $('auto-filter').addEventListener('change', (e) => queue(event.autoFilter, e.target.checked ? 1 : 0));
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) { document.exitFullscreen(); return; }
    monitor.requestFullscreen().then(() => {
      // Esc, Tab and the rest reach the program in fullscreen; holding Esc leaves it.
      if (navigator.keyboard?.lock) navigator.keyboard.lock().catch(() => {});
      canvas.focus();
    }).catch(() => {});
  });
  let screenshots = 0;
  $('screenshot').addEventListener('click', () => {
    frame.toBlob((blob) => {
      const name = `frameget-${String(++screenshots).padStart(3, '0')}.png`;
      download(blob, name);
    }, 'image/png');
  });
  $('mute').addEventListener('click', () => {
    sound.setMuted(!sound.muted);
    $('mute').setAttribute('aria-pressed', String(sound.muted));
  });
  $('picture-button').addEventListener('click', () => $('picture-file').click());
  $('start-again').addEventListener('click', () => location.reload());
  $('try-again').addEventListener('click', () => location.reload());
  // A button clicked with the mouse gives the keyboard back to the screen, so that Space
  // does not press it again; one pressed from the keyboard keeps the focus.
  document.querySelectorAll('#side button:not([data-key]), #side input[type=checkbox]').forEach((b) =>
    b.addEventListener('click', (e) => { if (e.detail > 0 && fg.ended === null) canvas.focus(); }));

  // ---- Sound: started at the first click or key, as browsers require.
  const sound = {
    rate: 0,
    muted: false,
    context: null,
    node: null,
    gain: null,
    idleTimer: 0,
    reports: [],
    start() {
      if (sound.context || !window.AudioContext || fg.ended !== null) return;
      const ctx = new AudioContext({ latencyHint: 'interactive' });
      sound.context = ctx;
      if (!ctx.audioWorklet) {
        // Audio worklets, like cameras, are given only to pages from https or this machine.
        notice('sound', 'No sound: this browser plays it only for a page served over https.');
        return;
      }
      ctx.audioWorklet.addModule('speaker-worklet.js').then(() => {
        if (sound.context !== ctx) return;
        sound.node = new AudioWorkletNode(ctx, 'speaker', { numberOfInputs: 0, outputChannelCount: [1] });
        sound.gain = ctx.createGain();
        sound.gain.gain.value = sound.muted ? 0 : 1;
        sound.node.connect(sound.gain).connect(ctx.destination);
        sound.node.port.onmessage = (e) => sound.message(e.data);
        sound.rate = ctx.sampleRate;
      }).catch((err) => notice('sound', `No sound: ${err.message || err}`));
    },
    push(samples, first, last) {
      if (!sound.node) return;
      const block = new Float32Array(samples.length);
      for (let i = 0; i < samples.length; ++i) block[i] = samples[i] / 32768;
      if (first) {
        clearTimeout(sound.idleTimer);
        if (sound.context.state === 'suspended') sound.context.resume();
      }
      sound.node.port.postMessage({ samples: block, first, last }, [block.buffer]);
    },
    message(m) {
      if (m.idle) {
        // Two seconds of silence: the sound stops costing anything until the next tone.
        clearTimeout(sound.idleTimer);
        sound.idleTimer = setTimeout(() => sound.context?.suspend(), 2000);
      } else if (m.report) {
        const r = sound.reports.shift();
        if (r) r(m);
      }
    },
    setMuted(muted) {
      sound.muted = muted;
      if (sound.gain) sound.gain.gain.value = muted ? 0 : 1;
    },
    // The program has ended: the worklet and the sound device are let go of.
    close() {
      clearTimeout(sound.idleTimer);
      const ctx = sound.context;
      sound.node = null;
      sound.rate = 0;
      if (ctx) ctx.close().catch(() => {});
    },
    // For tests: what the worklet has played since record() (Float32Array), its underruns.
    record() { if (sound.node) sound.node.port.postMessage({ record: true }); },
    report() {
      return new Promise((resolve) => {
        if (!sound.node) return resolve(null);
        sound.reports.push(resolve);
        sound.node.port.postMessage({ report: true });
      });
    },
  };
  fg.sound = sound;

  // ---- Camera: the webcam, a picture file, or the built-in pattern. The webcam is open
  // only while the program looks through it (the live view and the colour prompts) and the
  // tab is visible; a few seconds after it leaves them the camera is let go of.
  const video = $('camera-video');
  const releaseAfterMs = 3000;
  const camera = {
    source: 0,  // 0 pattern, 1 webcam, 2 picture
    stream: null,
    opening: null,   // the promise of an open under way
    deviceId: undefined,
    facing: null,    // 'user' or 'environment' once chosen
    releaseTimer: 0,
    grabCanvas: null,
    // The latest frame of the webcam as RGBA, copied out of each new video frame while the
    // camera is open. (Drawing the video on a canvas instead keeps every frame drawn in the
    // browser's memory, a quarter of a megabyte a grab for a small camera.)
    latest: null,
    latestSize: [0, 0],
    copying: false,
    size() {
      if (camera.source !== 1 || !camera.stream) return [0, 0];
      if (camera.copies) return camera.latest ? camera.latestSize : [0, 0];
      if (video.readyState < 2 || !video.videoWidth) return [0, 0];
      return [video.videoWidth, video.videoHeight];
    },
    // True once a camera being opened gives frames, or has failed.
    ready() {
      return !camera.opening && (!camera.stream || (camera.copies ? !!camera.latest : video.readyState >= 2));
    },
    read(rgba, w, h) {
      if (camera.copies) {
        if (!camera.latest || camera.latestSize[0] !== w || camera.latestSize[1] !== h) return false;
        rgba.set(camera.latest);
        return true;
      }
      if (!camera.grabCanvas) camera.grabCanvas = document.createElement('canvas');
      const c = camera.grabCanvas;
      if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
      const g = c.getContext('2d', { willReadFrequently: true });
      g.drawImage(video, 0, 0, w, h);
      rgba.set(g.getImageData(0, 0, w, h).data);
      return true;
    },
    copies: typeof VideoFrame === 'function' && typeof HTMLVideoElement.prototype.requestVideoFrameCallback === 'function',
    watch(stream) {
      camera.latest = null;
      const next = () => {
        if (camera.stream !== stream) return;
        video.requestVideoFrameCallback(next);
        if (camera.copying || !video.videoWidth) return;
        let f;
        try { f = new VideoFrame(video); } catch (err) { return; }
        const w = f.displayWidth, h = f.displayHeight;
        camera.copying = true;
        const into = camera.latest?.length === w * h * 4 && camera.spare?.length === w * h * 4
          ? camera.spare : new Uint8Array(w * h * 4);
        f.copyTo(into, { format: 'RGBA', colorSpace: 'srgb' }).then(() => {
          if (camera.stream !== stream) return;
          camera.spare = camera.latest;
          camera.latest = into;
          camera.latestSize = [w, h];
        }).catch(() => { camera.copies = false; }).finally(() => { f.close(); camera.copying = false; });
      };
      video.requestVideoFrameCallback(next);
    },
    wanted() {
      return cameraScenes.has(fg.sceneShown) && !document.hidden && fg.ended === null;
    },
    // Opens or lets go of the webcam as the scene needs it; true when it is being opened.
    follow() {
      if (camera.source !== 1) return false;
      if (!camera.wanted()) {
        if (camera.stream && !camera.releaseTimer)
          camera.releaseTimer = setTimeout(() => camera.release(), document.hidden ? 0 : releaseAfterMs);
        return false;
      }
      clearTimeout(camera.releaseTimer);
      camera.releaseTimer = 0;
      if (camera.stream || camera.opening) return !!camera.opening;
      camera.opening = camera.open(camera.deviceId, true);
      return true;
    },
    release() {
      clearTimeout(camera.releaseTimer);
      camera.releaseTimer = 0;
      if (!camera.stream) return;
      camera.stream.getTracks().forEach((t) => t.stop());
      camera.stream = null;
      camera.latest = camera.spare = null;
      video.srcObject = null;
    },
    async open(deviceId, again = false) {
      try {
        await camera.start(deviceId, again);
      } finally {
        camera.opening = null;
      }
      // Opened at load (for the permission and the camera's name) or by a choice made in
      // the menu: it is let go of again if the program is not looking through it.
      if (camera.stream && !camera.wanted()) camera.follow();
    },
    async start(deviceId, again) {
      if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
        camera.none('this browser gives a camera only to a page served over https');
        return;
      }
      const video_ = deviceId ? { deviceId: { exact: deviceId } }
        : camera.facing ? { facingMode: camera.facing } : true;
      try {
        if (camera.stream) camera.release();
        camera.stream = await navigator.mediaDevices.getUserMedia({ video: video_, audio: false });
      } catch (err) {
        camera.stream = null;
        camera.none(err.name === 'NotAllowedError' ? 'the camera was refused'
                    : err.name === 'NotFoundError' ? 'there is no camera' : (err.message || err.name));
        return;
      }
      if (fg.ended !== null) { camera.release(); return; }
      video.srcObject = camera.stream;
      if (camera.copies) camera.watch(camera.stream);
      try { await video.play(); } catch (err) { /* muted inline video plays without a gesture */ }
      camera.source = 1;
      notice('camera', '');
      const track = camera.stream.getVideoTracks()[0];
      camera.deviceId = deviceId ?? (track && track.getSettings().deviceId) ?? undefined;
      // A camera's label; a fake one for tests is named by its file, shown without the folder.
      $('camera-name').textContent = (track && track.label ? track.label : 'webcam').split('/').pop();
      if (again) return;
      const devices = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'videoinput');
      const select = $('camera-select');
      select.replaceChildren(...devices.map((d, i) => {
        const o = document.createElement('option');
        o.value = d.deviceId;
        o.textContent = d.label || `Camera ${i + 1}`;
        o.selected = camera.deviceId === d.deviceId;
        return o;
      }));
      select.hidden = devices.length < 2;
      $('facing').hidden = !touch;
    },
    choose(deviceId) {
      camera.deviceId = deviceId;
      camera.opening = camera.open(deviceId, false);
      queue(event.cameraOpening);
    },
    none(why) {
      camera.source = camera.source === 2 ? 2 : 0;
      $('camera-name').textContent = 'built-in pattern';
      notice('camera', `No webcam: ${why}. The built-in test pattern is in front of the digitiser.`);
    },
  };
  $('camera-select').addEventListener('change', (e) => camera.choose(e.target.value));
  $('use-webcam').addEventListener('click', () => camera.choose($('camera-select').value || undefined));
  $('facing').addEventListener('click', () => {
    camera.facing = camera.facing === 'environment' ? 'user' : 'environment';
    camera.choose(undefined);
  });
  // A hidden tab lets go of the camera; shown again, the program gets it back.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      camera.release();
    } else if (camera.follow()) {
      queue(event.cameraOpening);
    }
  });
  $('picture-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    if (!file) return;
    let bytes = new Uint8Array(await file.arrayBuffer());
    // Netpbm and BMP go to the image camera as they are; any other picture the browser can
    // decode (PNG, JPEG, WebP ...) goes as the PPM of its pixels.
    const pnm = bytes[0] === 0x50 && bytes[1] >= 0x31 && bytes[1] <= 0x36;
    const bmp = bytes[0] === 0x42 && bytes[1] === 0x4D;
    if (!pnm && !bmp) {
      try {
        bytes = await pictureAsPpm(file);
      } catch (err) {
        notice('camera', `${file.name} is no picture this browser can read; the camera is unchanged.`);
        e.target.value = '';
        return;
      }
    }
    Module.FS.writeFile('/camera/picture', bytes);
    fg.pictureGeneration++;
    camera.source = 2;
    camera.release();
    $('camera-name').textContent = `picture ${file.name}`;
    notice('camera', '');
    e.target.value = '';
    canvas.focus();
  });
  fg.camera = camera;

  async function pictureAsPpm(file) {
    const bitmap = await createImageBitmap(file);
    const c = document.createElement('canvas');
    c.width = bitmap.width;
    c.height = bitmap.height;
    const g = c.getContext('2d', { willReadFrequently: true });
    g.drawImage(bitmap, 0, 0);
    const rgba = g.getImageData(0, 0, c.width, c.height).data;
    const header = new TextEncoder().encode(`P6\n${c.width} ${c.height}\n255\n`);
    const ppm = new Uint8Array(header.length + c.width * c.height * 3);
    ppm.set(header);
    for (let i = 0, j = header.length; i < rgba.length; i += 4) {
      ppm[j++] = rgba[i];
      ppm[j++] = rgba[i + 1];
      ppm[j++] = rgba[i + 2];
    }
    return ppm;
  }

  // ---- Pictures. The DOS folder is kept in the browser's storage (IndexedDB), file by
  // file as the program closes them, and put back before the program starts. A picture
  // saved from the menu downloads at once; every picture is listed with a thumbnail, its
  // file, a PNG of it and, for all of them, one ZIP.
  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  const isPicture = (name) => /^[^.]{1,8}\.(PCX|TGA)$/i.test(name);
  // The browser's storage, opened once: from the page's first lines, since opening it (and
  // making it, at the first visit) takes longer than fetching the program. openStorage.made
  // tells as soon as it is known whether the storage was only now made (so holds nothing).
  function openStorage() {
    if (!openStorage.db) {
      let made = () => {};
      openStorage.made = new Promise((resolve) => { made = resolve; });
      openStorage.db = new Promise((resolve) => {
        if (!window.indexedDB) {
          made(false);
          return resolve(null);
        }
        const r = indexedDB.open('frameget', 1);
        r.onupgradeneeded = (e) => {
          r.result.createObjectStore('dos');
          if (e.oldVersion === 0) made(true);
        };
        r.onsuccess = () => { made(false); resolve(r.result); };
        r.onerror = () => { made(false); resolve(null); };
      });
    }
    return openStorage.db;
  }
  const storage = {
    open: openStorage,
    async run(mode, act) {
      const db = await storage.open();
      if (!db) return undefined;
      return new Promise((resolve) => {
        const t = db.transaction('dos', mode);
        const r = act(t.objectStore('dos'));
        t.oncomplete = () => resolve(r?.result);
        t.onerror = t.onabort = () => resolve(undefined);
      });
    },
    put: (name, blob, mtime) => storage.run('readwrite', (s) => s.put({ blob, mtime }, name)),
    clear: () => storage.run('readwrite', (s) => s.clear()),
    async all() {
      const db = await storage.open();
      if (!db) return [];
      return new Promise((resolve) => {
        const out = [];
        const r = db.transaction('dos', 'readonly').objectStore('dos').openCursor();
        r.onsuccess = () => {
          const c = r.result;
          if (!c) return resolve(out);
          out.push({ name: c.key, blob: c.value.blob, mtime: c.value.mtime });
          c.continue();
        };
        r.onerror = () => resolve(out);
      });
    },
  };

  const pictures = {
    known: new Map(),  // name -> "mtime size"
    // Files the program has closed since the last look: kept, listed, a save downloaded.
    scan() {
      let names = [];
      try { names = Module.FS.readdir('/dos'); } catch (err) { return; }
      for (const name of names) {
        if (name === '.' || name === '..') continue;
        const st = Module.FS.stat('/dos/' + name);
        if (!Module.FS.isFile(st.mode)) continue;
        const mark = `${st.mtime.getTime()} ${st.size}`;
        if (pictures.known.get(name) === mark) continue;
        const bytes = Module.FS.readFile('/dos/' + name);
        // The in-memory file system grows a file's store by doubling as it is written, so a
        // closed picture can hold twice its size; written again whole, it holds its bytes.
        Module.FS.writeFile('/dos/' + name, bytes);
        Module.FS.utime('/dos/' + name, st.mtime.getTime(), st.mtime.getTime());
        pictures.known.set(name, mark);
        const blob = new Blob([bytes], { type: 'application/octet-stream' });
        storage.put(name, blob, st.mtime.getTime());
        if (!isPicture(name)) continue;
        // Named in the name field: a picture saved by hand. A sequence's wait in the gallery.
        if (fg.sceneShown === scene.naming) download(blob, name);
        pictures.list(name, blob);
      }
    },
    list(name, blob) {
      const old = $('pictures').querySelector(`li[data-name="${CSS.escape(name)}"]`);
      if (old) pictures.forget(old);
      const li = document.createElement('li');
      li.dataset.name = name;
      const img = document.createElement('img');
      img.className = 'preview';
      img.alt = `Preview of ${name}`;
      img.width = 80;
      img.height = 50;
      img.loading = 'lazy';  // a long sequence's thumbnails are decoded only when seen
      img.decoding = 'async';
      li.appendChild(img);
      thumbnail(name, blob).then((url) => {
        if (!url) return;
        if (li.isConnected) img.src = url;
        else URL.revokeObjectURL(url);
      });
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.textContent = name;
      const png = document.createElement('button');
      png.type = 'button';
      png.className = 'png';
      png.textContent = 'PNG';
      png.setAttribute('aria-label', `${name} as PNG`);
      png.addEventListener('click', async () => {
        const image = decodePicture(name, new Uint8Array(await blob.arrayBuffer()));
        if (!image) return;
        const c = document.createElement('canvas');
        c.width = image.width;
        c.height = image.height;
        c.getContext('2d').putImageData(image, 0, 0);
        c.toBlob((p) => download(p, name.replace(/\.[^.]*$/, '') + '.png'), 'image/png');
      });
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = `${blob.size.toLocaleString('en')} bytes`;
      li.append(a, png, size);
      $('pictures').prepend(li);
      $('gallery-actions').hidden = false;
    },
    forget(li) {
      for (const el of li.querySelectorAll('a, img')) {
        const url = el.href || el.src;
        if (url && url.startsWith('blob:')) URL.revokeObjectURL(url);
      }
      li.remove();
    },
    // The kept folder read from the browser's storage, with each file's bytes: begun as the
    // page opens, so that it goes on while the program is fetched and compiled.
    async kept() {
      // At the first visit there is nothing kept: the program need not wait for the storage.
      if (await openStorage.made) return [];
      const entries = (await storage.all()).sort((a, b) => a.mtime - b.mtime);
      return Promise.all(entries.map(async (e) => ({ ...e, bytes: new Uint8Array(await e.blob.arrayBuffer()) })));
    },
    // Before the program starts: the kept folder back into /dos, listed without downloads.
    async restore(kept) {
      const entries = await kept;
      try { Module.FS.mkdir('/dos'); } catch (err) { /* there already */ }
      for (const e of entries) {
        const bytes = e.bytes;
        Module.FS.writeFile('/dos/' + e.name, bytes);
        const st = Module.FS.stat('/dos/' + e.name);
        pictures.known.set(e.name, `${st.mtime.getTime()} ${st.size}`);
        if (isPicture(e.name)) pictures.list(e.name, e.blob);
      }
    },
    async clear() {
      await storage.clear();
      for (const name of pictures.known.keys()) {
        try { Module.FS.unlink('/dos/' + name); } catch (err) { /* gone already */ }
      }
      pictures.known.clear();
      for (const li of [...$('pictures').children]) pictures.forget(li);
      $('gallery-actions').hidden = true;
    },
    // Every listed picture, as the program's files are now, in one ZIP (stored, unpacked).
    async zip() {
      const fflate = await zipper();
      const files = {};
      for (const li of $('pictures').children) {
        const name = li.dataset.name;
        try { files[name] = [Module.FS.readFile('/dos/' + name), { level: 0 }]; } catch (err) { /* cleared */ }
      }
      return new Blob([fflate.zipSync(files)], { type: 'application/zip' });
    },
  };
  // The ZIP packer is wanted only here, so it is fetched at the first "Download all", not
  // while the page starts.
  let zipping = null;
  function zipper() {
    zipping ??= new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'fflate.js';
      script.onload = () => resolve(window.fflate);
      script.onerror = () => {
        zipping = null;
        script.remove();
        reject(new Error('fflate.js could not be loaded'));
      };
      document.head.append(script);
    });
    return zipping;
  }
  $('download-all').addEventListener('click', () => {
    pictures.zip().then((zip) => {
      notice('zip', '');
      download(zip, 'frameget-pictures.zip');
    }, () => notice('zip', 'The ZIP could not be made: the page could not load its packer. Try again.'));
  });
  $('clear-pictures').addEventListener('click', () => pictures.clear());
  fg.pictures = pictures;

  // An 80 x 50 PNG of the picture, as a URL: every fourth pixel, drawn on one small canvas
  // kept for all of them, so no picture's full-size pixels outlive its decoding.
  const thumbs = { canvas: null, queue: Promise.resolve() };
  function thumbnail(name, blob) {
    const made = thumbs.queue.then(async () => {
      const image = decodePicture(name, new Uint8Array(await blob.arrayBuffer()));
      if (!image) return null;
      if (!thumbs.canvas) {
        thumbs.canvas = document.createElement('canvas');
        thumbs.canvas.width = 80;
        thumbs.canvas.height = 50;
      }
      const small = new ImageData(80, 50);
      for (let y = 0; y < 50; ++y) {
        const sy = Math.floor((y * image.height) / 50);
        for (let x = 0; x < 80; ++x) {
          const i = (sy * image.width + Math.floor((x * image.width) / 80)) * 4;
          small.data.set(image.data.subarray(i, i + 4), (y * 80 + x) * 4);
        }
      }
      thumbs.canvas.getContext('2d').putImageData(small, 0, 0);
      return new Promise((resolve) =>
        thumbs.canvas.toBlob((b) => resolve(b ? URL.createObjectURL(b) : null), 'image/png'));
    });
    thumbs.queue = made.catch(() => null);
    return made;
  }

  // The pixels of a saved PCX (8-bit, run-length, palette at the end) or TGA (24-bit).
  function decodePicture(name, b) {
    let w, h, rgba;
    if (/\.PCX$/i.test(name) && b.length > 128 + 769 && b[0] === 10) {
      w = (b[8] | b[9] << 8) - (b[4] | b[5] << 8) + 1;
      h = (b[10] | b[11] << 8) - (b[6] | b[7] << 8) + 1;
      const line = b[66] | b[67] << 8, pal = b.length - 768;
      if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || b[pal - 1] !== 12) return null;
      rgba = new Uint8ClampedArray(w * h * 4);
      let p = 128;
      for (let y = 0; y < h; ++y) {
        let x = 0;
        while (x < line && p < pal) {
          let v = b[p++], n = 1;
          if ((v & 0xC0) === 0xC0) { n = v & 0x3F; v = b[p++]; }
          for (; n > 0 && x < line; --n, ++x) {
            if (x >= w) continue;
            const o = (y * w + x) * 4;
            rgba[o] = b[pal + v * 3]; rgba[o + 1] = b[pal + v * 3 + 1]; rgba[o + 2] = b[pal + v * 3 + 2]; rgba[o + 3] = 255;
          }
        }
      }
    } else if (/\.TGA$/i.test(name) && b.length >= 18 && b[2] === 2 && b[16] === 24) {
      w = b[12] | b[13] << 8;
      h = b[14] | b[15] << 8;
      const top = (b[17] & 0x20) !== 0, start = 18 + b[0];
      if (w <= 0 || h <= 0 || b.length < start + w * h * 3) return null;
      rgba = new Uint8ClampedArray(w * h * 4);
      for (let y = 0; y < h; ++y) {
        const row = top ? y : h - 1 - y;
        for (let x = 0; x < w; ++x) {
          const i = start + (y * w + x) * 3, o = (row * w + x) * 4;
          rgba[o] = b[i + 2]; rgba[o + 1] = b[i + 1]; rgba[o + 2] = b[i]; rgba[o + 3] = 255;
        }
      }
    } else {
      return null;
    }
    return new ImageData(rgba, w, h);
  }

  // ---- The first visit: a short card on what this is.
  try {
    if (!localStorage.getItem('frameget-welcomed')) $('welcome').hidden = false;
  } catch (err) { /* no storage: no card */ }
  $('welcome-close').addEventListener('click', () => {
    $('welcome').hidden = true;
    try { localStorage.setItem('frameget-welcomed', '1'); } catch (err) { /* kept for this visit */ }
  });

  // ---- Offline: the site's files kept by a service worker after the first visit. It is
  // registered once the first screen is up, so that its copying of the site does not compete
  // with the page's own start.
  function keepSiteOffline() {
    if ('serviceWorker' in navigator && location.protocol !== 'file:')
      navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  // ---- The module. A load that fails says so in plain words; one that stalls, too.
  function abortText(what) {
    const text = String(what ?? '');
    if (/fetch|network|failed to load|wasm.*(fail|compile)|NetworkError/i.test(text))
      return 'The program could not be loaded (network). Check the connection and try again.';
    return 'FRAMEGET stopped: the page met an error it cannot go on from. Reload to start again.';
  }
  const kept = pictures.kept().catch(() => []);
  window.Module = {
    fg,
    instantiateWasm(imports, receive) {
      compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch((what) => Module.onAbort(what));
      return {};
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => {
      clearTimeout(loadTimer);
      setStatus(abortText(what));
      if (!fg.frames) {
        $('load-stalled').hidden = false;
        $('load-stalled').querySelector('p').textContent = 'The program could not be loaded.';
      }
      camera.release();
      sound.close();
    },
    preRun: [() => {
      Module.addRunDependency('dos-folder');
      pictures.restore(kept).catch(() => {}).finally(() => Module.removeRunDependency('dos-folder'));
    }],
  };
  // A fetch of the module that fails before it starts is an unhandled rejection.
  window.addEventListener('unhandledrejection', (e) => {
    if (fg.frames || fg.ended !== null) return;
    e.preventDefault();  // told on the page instead
    clearTimeout(loadTimer);
    setStatus(abortText(e.reason?.message ?? e.reason));
    $('load-stalled').hidden = false;
    $('load-stalled').querySelector('p').textContent = 'The program could not be loaded.';
  });
  const loadTimer = setTimeout(() => { if (!fg.frames) $('load-stalled').hidden = false; }, 8000);
  fg.openedMs = performance.now();
  setStatus('Loading FRAMEGET…');
  layout();
  canvas.focus();
  camera.opening = camera.open(undefined, false);
})();

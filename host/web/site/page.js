// page.js — the page around FRAMEGET: the canvas and its overscan, the keyboard, mouse and
// touch as the PC's input, the buttons for what the browser keeps for itself (filter wheel,
// fullscreen, screenshot, mute), the speaker through an audio worklet, the webcam or a
// picture file as the camera, and the pictures the program saves, offered as downloads.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const monitor = $('monitor');
  const context = canvas.getContext('2d');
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
  // Keys the browser keeps: reload, fullscreen, developer tools.
  const browserKeys = new Set(['F5', 'F11', 'F12']);

  const event = { keyDown: 1, keyUp: 2, pointer: 3, buttonDown: 4, buttonUp: 5, filter: 6, blur: 7 };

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

  const fg = {
    events: [],
    keyNames,
    pictureGeneration: 0,
    frames: 0,
    ended: null,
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
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        imageData = null;
      }
      if (!imageData) imageData = context.createImageData(width, height);
      imageData.data.set(pixels);
      context.putImageData(imageData, 0, 0);
      const colour = '#' + border.toString(16).padStart(6, '0');
      if (monitor.style.backgroundColor !== colour) monitor.style.backgroundColor = colour;
      if (fg.frames++ === 0) {
        fg.firstFrameMs = performance.now();
        setStatus('');
      }
    },
    audioRate: () => sound.rate,
    audioPush: (samples, first, last) => sound.push(samples, first, last),
    cameraSource: () => camera.source,
    cameraSize: () => camera.size(),
    cameraRead: (rgba, w, h) => camera.read(rgba, w, h),
    pictureUnreadable(text) {
      notice(text);
      camera.source = 0;
      $('camera-name').textContent = 'built-in pattern';
    },
    filesClosed: () => pictures.scan(),
    programEnded(status) {
      fg.ended = status;
      setStatus(`FRAMEGET has ended (exit status ${status}). Reload the page to start it again.`);
      document.body.classList.add('ended');
    },
  };

  function queue(kind, a = 0, b = 0, c = 0) {
    if (fg.ended !== null) return;  // nobody reads them any more
    fg.events.push(kind, a, b, c);
    wakeSoon();
  }

  function setStatus(text) {
    $('status').textContent = text;
    $('status').hidden = !text;
  }
  function notice(text) {
    const p = $('notice');
    p.textContent = text;
    p.hidden = !text;
  }

  // ---- Layout: the 4:3 picture at a whole multiple of 320 x 240 where it fits.
  function layout() {
    const side = $('side').getBoundingClientRect();
    const wide = window.innerWidth > 900;
    const availW = (wide ? window.innerWidth - side.width : window.innerWidth) - 16;
    const availH = (wide ? window.innerHeight : window.innerHeight * 0.75) - 16;
    const unitW = 320 + 16, unitH = 240 + 12;  // with the overscan band
    let scale = Math.floor(Math.min(availW / unitW, availH / unitH) * devicePixelRatio) / devicePixelRatio;
    if (document.fullscreenElement) scale = Math.min(window.innerWidth / unitW, window.innerHeight / unitH);
    if (scale < 1) scale = Math.max(0.25, Math.min(availW / unitW, availH / unitH));
    canvas.style.width = `${320 * scale}px`;
    canvas.style.height = `${240 * scale}px`;
    monitor.style.padding = `${6 * scale}px ${8 * scale}px`;
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // ---- Keyboard.
  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
           (e.getModifierState && e.getModifierState('NumLock') ? 8 : 0);
  }
  function forPage(e) {
    const t = e.target;
    return t && (t.tagName === 'INPUT' || t.tagName === 'SELECT' || t.tagName === 'TEXTAREA');
  }
  window.addEventListener('keydown', (e) => {
    sound.start();
    if (forPage(e) || browserKeys.has(e.code) || e.metaKey) return;
    const name = codeToKey[e.code];
    if (e.code === 'AltLeft' || e.code === 'AltRight') { e.preventDefault(); return; }
    if (name === undefined) return;
    e.preventDefault();
    if (e.repeat) return;  // the PC's typematic repeat is the host's own
    const typed = e.key.length === 1 && e.key.charCodeAt(0) >= 0x20 && e.key.charCodeAt(0) < 0x7F
      ? e.key.charCodeAt(0) : 0;
    queue(event.keyDown, keyIndex.get(name), modifiers(e), typed);
  });
  window.addEventListener('keyup', (e) => {
    if (forPage(e)) return;
    if (e.code === 'AltLeft' || e.code === 'AltRight') return queue(event.keyUp, -1, 0);
    const name = codeToKey[e.code];
    if (name !== undefined) queue(event.keyUp, keyIndex.get(name), e.altKey ? 1 : 0);
  });
  window.addEventListener('blur', () => queue(event.blur));

  // ---- Mouse and touch on the canvas, in the screen's pixels (320 x 200 in both modes).
  function point(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * 320 / r.width);
    const y = Math.floor((e.clientY - r.top) * 200 / r.height);
    return [Math.max(0, Math.min(319, x)), Math.max(0, Math.min(199, y))];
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

  // ---- Buttons: the filter wheel, fullscreen, screenshot, mute.
  const filters = ['none', 'red', 'green', 'blue'];
  function setFilter(i) {
    queue(event.filter, i);
    document.querySelectorAll('#filters button').forEach((b) =>
      b.setAttribute('aria-pressed', String(b.dataset.filter === filters[i])));
  }
  document.querySelectorAll('#filters button').forEach((b) =>
    b.addEventListener('click', () => setFilter(filters.indexOf(b.dataset.filter))));
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else monitor.requestFullscreen().catch(() => {});
  });
  let screenshots = 0;
  $('screenshot').addEventListener('click', () => {
    canvas.toBlob((blob) => {
      const name = `frameget-${String(++screenshots).padStart(3, '0')}.png`;
      download(blob, name);
    }, 'image/png');
  });
  $('mute').addEventListener('click', () => {
    sound.setMuted(!sound.muted);
    $('mute').setAttribute('aria-pressed', String(sound.muted));
  });
  // Buttons give the keyboard back to the screen, so Space does not press them again.
  document.querySelectorAll('button').forEach((b) =>
    b.addEventListener('click', () => { b.blur(); canvas.focus(); }));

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
      if (sound.context || !window.AudioContext) return;
      const ctx = new AudioContext({ latencyHint: 'interactive' });
      sound.context = ctx;
      if (!ctx.audioWorklet) {
        // Audio worklets, like cameras, are given only to pages from https or this machine.
        notice('No sound: this browser plays it only for a page served over https.');
        return;
      }
      ctx.audioWorklet.addModule('speaker-worklet.js').then(() => {
        sound.node = new AudioWorkletNode(ctx, 'speaker', { numberOfInputs: 0, outputChannelCount: [1] });
        sound.gain = ctx.createGain();
        sound.gain.gain.value = sound.muted ? 0 : 1;
        sound.node.connect(sound.gain).connect(ctx.destination);
        sound.node.port.onmessage = (e) => sound.message(e.data);
        sound.rate = ctx.sampleRate;
      }).catch((err) => notice(`No sound: ${err.message || err}`));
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
        sound.idleTimer = setTimeout(() => sound.context.suspend(), 2000);
      } else if (m.report) {
        const r = sound.reports.shift();
        if (r) r(m);
      }
    },
    setMuted(muted) {
      sound.muted = muted;
      if (sound.gain) sound.gain.gain.value = muted ? 0 : 1;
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

  // ---- Camera: the webcam, a picture file, or the built-in pattern.
  const video = $('camera-video');
  const camera = {
    source: 0,  // 0 pattern, 1 webcam, 2 picture
    stream: null,
    grabCanvas: null,
    size() {
      if (camera.source !== 1 || video.readyState < 2 || !video.videoWidth) return [0, 0];
      return [video.videoWidth, video.videoHeight];
    },
    read(rgba, w, h) {
      if (!camera.grabCanvas) camera.grabCanvas = document.createElement('canvas');
      const c = camera.grabCanvas;
      if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
      const g = c.getContext('2d', { willReadFrequently: true });
      g.drawImage(video, 0, 0, w, h);
      rgba.set(g.getImageData(0, 0, w, h).data);
      return true;
    },
    async open(deviceId) {
      if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
        camera.none('this browser gives a camera only to a page served over https');
        return;
      }
      try {
        if (camera.stream) camera.stream.getTracks().forEach((t) => t.stop());
        camera.stream = await navigator.mediaDevices.getUserMedia({
          video: deviceId ? { deviceId: { exact: deviceId } } : true, audio: false });
      } catch (err) {
        camera.none(err.name === 'NotAllowedError' ? 'the camera was refused'
                    : err.name === 'NotFoundError' ? 'there is no camera' : (err.message || err.name));
        return;
      }
      video.srcObject = camera.stream;
      try { await video.play(); } catch (err) { /* muted inline video plays without a gesture */ }
      camera.source = 1;
      notice('');
      const track = camera.stream.getVideoTracks()[0];
      // A camera's label; a fake one for tests is named by its file, shown without the folder.
      $('camera-name').textContent = (track && track.label ? track.label : 'webcam').split('/').pop();
      const devices = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'videoinput');
      const select = $('camera-select');
      select.replaceChildren(...devices.map((d, i) => {
        const o = document.createElement('option');
        o.value = d.deviceId;
        o.textContent = d.label || `Camera ${i + 1}`;
        o.selected = track && track.getSettings().deviceId === d.deviceId;
        return o;
      }));
      select.hidden = devices.length < 2;
    },
    none(why) {
      camera.source = camera.source === 2 ? 2 : 0;
      $('camera-name').textContent = 'built-in pattern';
      notice(`No webcam: ${why}. The built-in test pattern is in front of the digitiser.`);
    },
  };
  $('camera-select').addEventListener('change', (e) => camera.open(e.target.value));
  $('use-webcam').addEventListener('click', () => camera.open($('camera-select').value || undefined));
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
        notice(`${file.name} is no picture this browser can read; the camera is unchanged.`);
        e.target.value = '';
        return;
      }
    }
    Module.FS.writeFile('/camera/picture', bytes);
    fg.pictureGeneration++;
    camera.source = 2;
    $('camera-name').textContent = `picture ${file.name}`;
    notice('');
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

  // ---- Pictures: each one the program closes is offered at once and listed with a preview.
  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  const pictures = {
    known: new Map(),  // name -> "mtime size"
    scan() {
      let names = [];
      try { names = Module.FS.readdir('/dos'); } catch (err) { return; }
      for (const name of names) {
        if (!/^[^.]{1,8}\.(PCX|TGA)$/i.test(name)) continue;
        const st = Module.FS.stat('/dos/' + name);
        const mark = `${st.mtime.getTime()} ${st.size}`;
        if (pictures.known.get(name) === mark) continue;
        pictures.known.set(name, mark);
        pictures.offer(name, Module.FS.readFile('/dos/' + name));
      }
    },
    offer(name, bytes) {
      const blob = new Blob([bytes], { type: 'application/octet-stream' });
      download(blob, name);
      const li = document.createElement('li');
      const preview = decodePicture(name, bytes);
      if (preview) li.appendChild(preview);
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.textContent = name;
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = `${bytes.length.toLocaleString('en')} bytes`;
      li.append(a, size);
      li.dataset.name = name;
      const list = $('pictures');
      const old = list.querySelector(`li[data-name="${name}"]`);
      if (old) old.remove();
      list.prepend(li);
      $('no-pictures').hidden = true;
    },
  };

  // A small preview of a saved PCX (8-bit, run-length, palette at the end) or TGA (24-bit).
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
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    c.className = 'preview';
    c.getContext('2d').putImageData(new ImageData(rgba, w, h), 0, 0);
    return c;
  }

  // ---- The module.
  window.Module = {
    fg,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => setStatus(`FRAMEGET stopped: ${what}`),
  };
  fg.openedMs = performance.now();
  setStatus('Loading FRAMEGET…');
  layout();
  canvas.focus();
  camera.open();
})();

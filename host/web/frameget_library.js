// host/web/frameget_library.js — the imports the web host calls: the page's event queue,
// the waits that hand the thread back to the browser (Asyncify), presenting on the canvas,
// the speaker's samples to the audio worklet, the webcam's frames and the saved pictures.
// The page (site/page.js) keeps the state in Module.fg; these functions only reach it.
mergeInto(LibraryManager.library, {
  // Copies up to max queued input events (4 int32 each) to ptr; returns how many.
  fg_take_events: function (ptr, max) {
    var q = Module.fg.events, n = Math.min(max, q.length / 4);
    HEAP32.set(q.subarray ? q.subarray(0, n * 4) : q.slice(0, n * 4), ptr >> 2);
    q.splice(0, n * 4);
    return n;
  },

  // Sleeps up to ms, or until the page queues an input event; ms <= 0 only yields once to
  // the browser's event loop (through a message, which no timer clamping delays).
  fg_wait__deps: ['$Asyncify'],
  fg_wait: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.fg.sleep(ms, wakeUp);
    });
  },

  fg_now_ms: function () {
    return performance.now();
  },

  // RGBA pixels of the emulated screen, and the overscan colour around it.
  fg_present: function (ptr, width, height, border) {
    Module.fg.present(HEAPU8.subarray(ptr, ptr + width * height * 4), width, height, border);
  },

  // The sample rate of the page's sound, or 0 while it has not been started.
  fg_audio_rate: function () {
    return Module.fg.audioRate();
  },
  // n samples (int16) of the current sound; last: the sound ends with them.
  fg_audio_push: function (ptr, n, first, last) {
    Module.fg.audioPush(HEAP16.subarray(ptr >> 1, (ptr >> 1) + n), !!first, !!last);
  },

  // Which camera is in front of the digitiser: 0 the built-in pattern, 1 the webcam,
  // 2 the picture file (at *generation, which changes with each file chosen).
  fg_camera_source: function (generation_ptr) {
    HEAP32[generation_ptr >> 2] = Module.fg.pictureGeneration;
    return Module.fg.cameraSource();
  },
  // Size of the webcam's current frame (0 when it has none); then its RGBA pixels.
  fg_camera_size: function (w_ptr, h_ptr) {
    var s = Module.fg.cameraSize();
    HEAP32[w_ptr >> 2] = s[0];
    HEAP32[h_ptr >> 2] = s[1];
    return s[0] > 0 && s[1] > 0 ? 1 : 0;
  },
  fg_camera_read: function (ptr, width, height) {
    return Module.fg.cameraRead(HEAPU8.subarray(ptr, ptr + width * height * 4), width, height) ? 1 : 0;
  },
  // The picture file chosen cannot be read: the page says why and goes back to the pattern.
  fg_picture_unreadable: function (text) {
    Module.fg.pictureUnreadable(UTF8ToString(text));
  },

  // A file the program wrote may have been closed: the page offers new pictures.
  fg_files_closed: function () {
    Module.fg.filesClosed();
  },
  // The program has begun to wait for input: the menu is up.
  fg_menu_ready: function () {
    if (!Module.fg.menuReadyMs) Module.fg.menuReadyMs = performance.now();
  },
  fg_program_ended: function (status) {
    Module.fg.programEnded(status);
  },
  // What the screen asks of the user now; 1 when the page opens the camera for it.
  fg_scene: function (scene, detail) {
    return Module.fg.scene(scene, detail) ? 1 : 0;
  },
  fg_camera_ready: function () {
    return Module.fg.camera.ready() ? 1 : 0;
  },
  fg_filter_shown: function (filter) {
    Module.fg.filterShown(filter);
  },
  // The PC key names the page's events refer to by index, one a line.
  fg_key_names: function (ptr, max) {
    stringToUTF8(Module.fg.keyNames.join('\n'), ptr, max);
  },
});

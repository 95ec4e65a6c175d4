// speaker-worklet.js — plays the PC speaker's sounds as the page sends them: blocks of
// samples, each sound started once a short run of it has arrived (so the page's pauses do
// not break it) and played out to its end; between sounds it outputs silence and asks for
// nothing. It can record what it played, for tests that measure the tones.
class SpeakerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];        // Float32Arrays not yet played
    this.offset = 0;        // into queue[0]
    this.queued = 0;        // samples in the queue
    this.state = 'idle';    // idle | buffering | playing
    this.ending = false;    // the sound's last block has come
    // Changed on purpose [web-sound-latency]: a sound starts about 40 ms after the program made it, once that
    // much of it has come, so the page's pauses cannot cut a tone; its length is kept.
    this.prebuffer = Math.round(sampleRate * 0.04);
    this.underruns = 0;
    this.sounds = 0;
    this.recording = null;
    this.port.onmessage = (e) => this.message(e.data);
  }

  message(m) {
    if (m.samples) {
      if (m.first && this.state === 'idle') {
        this.state = 'buffering';
        this.ending = false;
        this.sounds++;
      }
      if (m.samples.length) {
        this.queue.push(m.samples);
        this.queued += m.samples.length;
      }
      if (m.last) this.ending = true;
    } else if (m.record) {
      this.recording = [];
    } else if (m.report) {
      let all = null;
      if (this.recording) {
        const n = this.recording.reduce((a, b) => a + b.length, 0);
        all = new Float32Array(n);
        let at = 0;
        for (const b of this.recording) { all.set(b, at); at += b.length; }
      }
      this.port.postMessage({ report: true, underruns: this.underruns, sounds: this.sounds,
                              rate: sampleRate, recording: all });
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.state === 'buffering' && (this.queued >= this.prebuffer || this.ending))
      this.state = 'playing';
    let i = 0;
    if (this.state === 'playing') {
      while (i < out.length && this.queue.length) {
        const block = this.queue[0];
        const n = Math.min(out.length - i, block.length - this.offset);
        out.set(block.subarray(this.offset, this.offset + n), i);
        i += n;
        this.offset += n;
        this.queued -= n;
        if (this.offset === block.length) { this.queue.shift(); this.offset = 0; }
      }
      if (!this.queue.length) {
        if (this.ending) {
          this.state = 'idle';
          this.port.postMessage({ idle: true });
        } else if (i < out.length) {
          this.underruns++;
        }
      }
    }
    out.fill(0, i);
    if (this.recording && (this.state !== 'idle' || i > 0)) this.recording.push(out.slice());
    return true;
  }
}
registerProcessor('speaker', SpeakerProcessor);

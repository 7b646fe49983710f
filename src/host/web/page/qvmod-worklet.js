// The card's sound in the page's audio thread: plays what it was given, in order, and says
// how much it has played. When it runs dry it plays silence and waits, with no burst after.
// It says so a few times a second, and at once when it runs dry or goes on again: in
// between, the page counts on from the context's clock, so that the page is woken seldom.
const kReportEvery = 32;  // render quanta: about 5 reports a second at the card's rate

class QvmodSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.taken = 0;
    this.quanta = 0;
    this.dry = true;
    this.port.onmessage = (e) => {
      if (e.data === 'stop') {
        let dropped = 0;
        for (const chunk of this.queue) dropped += chunk.length / 2;
        dropped -= this.offset / 2;
        this.queue = [];
        this.offset = 0;
        this.report(currentFrame, dropped);
      } else {
        this.queue.push(e.data);
      }
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let i = 0;
    while (i < left.length && this.queue.length > 0) {
      const chunk = this.queue[0];
      while (i < left.length && this.offset < chunk.length) {
        left[i] = chunk[this.offset];
        right[i] = chunk[this.offset + 1];
        this.offset += 2;
        ++i;
      }
      if (this.offset >= chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    this.taken += i;
    left.fill(0, i);
    right.fill(0, i);
    const dry = i < left.length;
    if (dry !== this.dry || ++this.quanta % kReportEvery === 0) {
      this.dry = dry;
      this.report(currentFrame + left.length, 0);
    }
    return true;
  }

  // `at`: the context's frame the count holds for; `dropped`: frames given and let go.
  report(at, dropped) {
    this.port.postMessage({ taken: this.taken, at, dry: this.dry, dropped });
  }
}

registerProcessor('qvmod-sound', QvmodSound);

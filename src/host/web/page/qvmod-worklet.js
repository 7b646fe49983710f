// The card's sound in the page's audio thread: plays what it was given, in order, and says
// how much it has played. When it runs dry it plays silence and waits, with no burst after.
class QvmodSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.taken = 0;
    this.quanta = 0;
    this.port.onmessage = (e) => {
      if (e.data === 'stop') {
        this.queue = [];
        this.offset = 0;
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
    // About 40 times a second at the card's rate.
    if (++this.quanta % 4 === 0) this.port.postMessage(this.taken);
    return true;
  }
}

registerProcessor('qvmod-sound', QvmodSound);

// Tells the program which plain area a copy would take, once that has stayed the same for a
// moment, so that the program can encode the picture before the copy is asked.

export const SETTLE_MS = 80;

// send(area) → promise: area is {shot, x, y, width, height}, or null when a copy would not be a
// plain area (the program then drops what it prepared for this editor).
export function makeCopyAhead(send, settleMs = SETTLE_MS) {
  const NOTHING = JSON.stringify(null);
  let told = NOTHING; // what the program was told last, as JSON text
  let waiting; // what is waiting to be told, as JSON text or null
  let timer = 0;

  function stopWaiting() {
    clearTimeout(timer);
    timer = 0;
    waiting = undefined;
  }

  return {
    // After every change the page shows: `area` as send() takes it, or undefined while the
    // selection is still moving or nothing is for this editor to tell.
    follow(area) {
      const key = area === undefined ? undefined : JSON.stringify(area);
      if (timer && key === waiting) return; // the pointer moved; the area did not
      stopWaiting();
      if (key === undefined || key === told) return;
      waiting = key;
      timer = setTimeout(() => {
        timer = 0;
        told = key;
        // A shot that ended meanwhile refuses it; the next change says again.
        send(area).catch(() => { if (told === key) told = undefined; });
      }, settleMs);
    },
    // The shot ended: the program dropped what it prepared by itself.
    reset() {
      stopWaiting();
      told = NOTHING;
    },
  };
}

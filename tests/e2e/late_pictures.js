// Runs in every frame of every Kelvo page (KELVO_TEST_PAGE_SCRIPT, test_frozen_picture.py): the
// editor page gets each picture it asks for four seconds late, so for that long a shot shows only
// what the window paints itself.
(() => {
  if (window.top !== window || !location.pathname.endsWith('overlay.html')) return;
  const real = window.kelvoBytes;
  window.kelvoBytes = function (name, resolve, reject) {
    if (name !== 'shot_pixels') return real.call(this, name, resolve, reject);
    setTimeout(() => real.call(this, name, resolve, reject), 4000);
  };
})();

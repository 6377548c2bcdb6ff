// Runs in every frame of every Kelvo page (KELVO_TEST_PAGE_SCRIPT, test_frozen_picture.py): the
// editor page's first request for its picture is never answered, so that shot shows only
// what the window paints itself. Later requests go through.
(() => {
  if (window.top !== window || !location.pathname.endsWith('overlay.html')) return;
  const real = window.kelvoBytes;
  let held = false;
  window.kelvoBytes = function (name, resolve, reject) {
    if (!held && name === 'shot_pixels') {
      held = true;
      return;
    }
    return real.call(this, name, resolve, reject);
  };
})();

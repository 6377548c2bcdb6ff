// Runs in every frame of every Kelvo page when an end-to-end test names it in
// KELVO_TEST_PAGE_SCRIPT, and reports on the console (KELVO_DEVTOOLS) what the app window's
// page shows, each time that changes: one line "kelvo-view: {view, shotKey}".
(() => {
  if (window.top !== window || window.__kelvoLabel !== 'main') return;
  let last = '';
  setInterval(() => {
    const options = document.getElementById('options');
    const field = document.querySelector('input[data-key="shotKey"]');
    if (!options || !field) return;
    const now = JSON.stringify({ view: options.hidden ? 'home' : 'options', shotKey: field.value });
    if (now !== last) console.log('kelvo-view: ' + now);
    last = now;
  }, 100);
})();

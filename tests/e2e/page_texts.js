// Runs in every frame of every Kelvo page when an end-to-end test names it in
// KELVO_TEST_PAGE_SCRIPT, and reports on the console (KELVO_DEVTOOLS) what the top frame of
// each page shows once its own scripts have set its language: one line "kelvo-texts: {json}".
(() => {
  if (window.top !== window) return;
  const report = () => {
    const text = (selector) => document.querySelector(selector)?.textContent.replace(/\s+/g, ' ').trim() ?? null;
    console.log('kelvo-texts: ' + JSON.stringify({
      page: location.pathname,
      lang: document.documentElement.lang,
      dir: document.documentElement.dir,
      title: document.title,
      buttons: [...document.querySelectorAll('button')].map((b) => b.textContent.replace(/\s+/g, ' ').trim()),
      keys: text('#keys-line'),
    }));
  };
  // The page's modules run after this script; they set the direction when they translate.
  const wait = () => (document.documentElement.dir ? setTimeout(report, 500) : setTimeout(wait, 50));
  wait();
})();

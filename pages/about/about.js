// About window: shows the version, opens the maker's pages, and hides itself on OK or Escape.
// Nothing here reports failures: a missing version leaves the line empty, a failed link or
// hide leaves the page as it is.
import { invoke } from '../shared/bridge.js';
import { t, translatePage } from '../shared/i18n.js';

translatePage();

const quietly = (name, args) => invoke(name, args).catch(() => {});

function hide() { quietly('hide_window'); }

document.getElementById('rights').textContent = t('© {year} maelwick. All rights reserved.', { year: new Date().getFullYear() });

for (const button of document.querySelectorAll('button[data-link]')) {
  button.addEventListener('click', () => quietly('open_link', { which: button.dataset.link }));
}
document.getElementById('ok').addEventListener('click', hide);

// Capture phase, so Escape hides the window whatever element has the focus.
document.addEventListener('keydown', (e) => {
  if (e.key === 'Escape') {
    e.preventDefault();
    hide();
  }
}, true);

invoke('get_state').then((report) => {
  if (report && typeof report.version === 'string') {
    document.getElementById('version').textContent = t('Version {version}', { version: report.version });
  }
}, () => {});

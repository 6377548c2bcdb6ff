// About window: shows the version, opens the maker's pages, and hides itself on OK or Escape.
// Nothing here reports failures: a missing version leaves the line empty, a failed link or
// hide leaves the page as it is.
import { invoke } from '../shared/bridge.js';

const quietly = (name, args) => invoke(name, args).catch(() => {});

function hide() { quietly('hide_window'); }

document.getElementById('rights').textContent = `© ${new Date().getFullYear()} maelwick. All rights reserved.`;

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
    document.getElementById('version').textContent = `Version ${report.version}`;
  }
}, () => {});

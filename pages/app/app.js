// The app window: the start page and the Options view. Every change is saved at once and the
// page then shows what the native side reports back.
import { invoke, listen } from '../shared/bridge.js';
import { t, translatePage } from '../shared/i18n.js';
import { clearVerdicts, recordShortcuts } from './hotkey-field.js';
import { paint } from './paint.js';
import { clearStatus, showFailure, showStatus } from './status.js';
import { dismissTrayHint } from './tray-hint.js';
import { allowScreenshots, onReport, refresh, save, setAutostart, setUpDesktopShortcuts } from './store.js';

translatePage();

const $ = (id) => document.getElementById(id);
const TABS = ['general', 'hotkeys', 'formats'];

function showView(name) {
  // A shortcut field that is about to vanish must end its recording first.
  if (document.activeElement?.classList.contains('shortcut')) document.activeElement.blur();
  const options = name === 'options';
  const leaving = $(options ? 'home' : 'options');
  const hadFocus = leaving.contains(document.activeElement);
  $('options').hidden = !options;
  $('home').hidden = options;
  document.title = options ? t('Kelvo Options') : 'Kelvo';
  // A focused button that vanishes would leave the keyboard nowhere: carry focus over, to the
  // selected tab or back to the button that opened Options.
  if (hadFocus) (options ? $('options').querySelector('[aria-selected="true"]') : $('show-options')).focus();
  clearStatus();
  clearVerdicts();
}

function selectTab(name) {
  for (const tab of TABS) {
    $(`tab-${tab}`).setAttribute('aria-selected', String(tab === name));
    $(`tab-${tab}`).tabIndex = tab === name ? 0 : -1;
    $(`section-${tab}`).hidden = tab !== name;
  }
  clearStatus();
  clearVerdicts();
}

const failuresToStatus = (promise) => promise.catch(showFailure);

onReport(paint);

$('take-shot').addEventListener('click', () => failuresToStatus(invoke('take_shot')));
$('show-options').addEventListener('click', () => showView('options'));
$('show-about').addEventListener('click', () => failuresToStatus(invoke('show_about')));
$('open-help').addEventListener('click', () => failuresToStatus(invoke('open_link', { which: 'help' })));
$('back').addEventListener('click', () => showView('home'));

for (const tab of TABS) $(`tab-${tab}`).addEventListener('click', () => selectTab(tab));
$('options').querySelector('.tabs').addEventListener('keydown', (e) => {
  // The next tab is the one after it in reading order: to the left in a right-to-left page.
  const forward = document.documentElement.dir === 'rtl' ? 'ArrowLeft' : 'ArrowRight';
  const backward = forward === 'ArrowLeft' ? 'ArrowRight' : 'ArrowLeft';
  const step = { [forward]: 1, [backward]: -1 }[e.key];
  if (!step) return;
  const now = TABS.findIndex((t) => $(`tab-${t}`).getAttribute('aria-selected') === 'true');
  const next = TABS[(now + step + TABS.length) % TABS.length];
  selectTab(next);
  $(`tab-${next}`).focus();
});

for (const box of document.querySelectorAll('input[data-setting]')) {
  box.addEventListener('change', () => save({ [box.dataset.setting]: box.checked }));
}
$('autostart').addEventListener('change', (e) => setAutostart(e.target.checked));
$('format').addEventListener('change', (e) => save({ format: e.target.value }));
$('quality').addEventListener('input', (e) => { $('quality-value').textContent = e.target.value; });
$('quality').addEventListener('change', (e) => save({ quality: Number(e.target.value) }));

$('change-folder').addEventListener('click', async () => {
  let folder;
  try {
    folder = await invoke('pick_folder');
  } catch (e) {
    showFailure(e);
    return;
  }
  if (folder != null) save({ folder });
});
$('open-folder').addEventListener('click', () => failuresToStatus(invoke('open_folder')));

for (const field of document.querySelectorAll('input.shortcut')) recordShortcuts(field);

$('gnome-setup').addEventListener('click', () => setUpDesktopShortcuts());
$('allow-screenshots').addEventListener('click', () => allowScreenshots());
$('tray-hint-done').addEventListener('click', () => dismissTrayHint());
$('copy-lines').addEventListener('click', async () => {
  const text = $('config-lines').textContent;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Pages served from the program's own scheme may have no clipboard interface: copy a selection.
    const range = document.createRange();
    range.selectNodeContents($('config-lines'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    const copied = document.execCommand('copy');
    getSelection().removeAllRanges();
    if (!copied) {
      showFailure(t('Could not copy. Select the lines and copy them yourself.'));
      return;
    }
  }
  showStatus(t('Copied.'));
});

listen('view', (name) => {
  showView(name);
  refresh();
});

// What the report says can change while the window is hidden (a tray icon came or went).
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible') refresh();
});

selectTab('general');
showView('home');
refresh();

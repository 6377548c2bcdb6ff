// Fills every control and line of the app page from a state report.
import { t } from '../shared/i18n.js';
import { showVerdict } from './hotkey-field.js';
import { shortcutLabel } from './key-labels.js';
import { paintTrayHint } from './tray-hint.js';

// The start page's warning: the shortcuts that are switched on but held by another program.
export function warningText(report) {
  const { settings, shotOk, fullOk } = report;
  const taken = [];
  if (!shotOk && settings.shotKey) taken.push(shortcutLabel(settings.shotKey));
  if (!fullOk && settings.fullKey) taken.push(shortcutLabel(settings.fullKey));
  if (taken.length === 0) return '';
  const keys = taken.length === 1 ? taken[0] : t('{first} and {second}', { first: taken[0], second: taken[1] });
  return t('{keys} is used by another app. Pick another one in Options, Hotkeys.', { keys });
}

// The Hotkeys tab's Print Screen line: where the user's desktop keeps its own screenshot key,
// which holds Print Screen until it is given another key there.
const PRINT_HINTS = {
  gnome: () => t('To use Print Screen, first remove it from GNOME\'s own screenshot shortcuts in Settings, Keyboard, View and Customise Shortcuts, Screenshots.'),
  kde: () => t('To use Print Screen, first remove it from KDE\'s own screenshot shortcuts in System Settings, Shortcuts.'),
  xfce: () => t('To use Print Screen, first remove it from Xfce\'s own screenshot shortcut in Settings, Keyboard, Application Shortcuts.'),
  other: () => t('To use Print Screen, first remove it from your desktop\'s own screenshot shortcut in its keyboard settings.'),
};
export const printHint = (desktop) => PRINT_HINTS[Object.hasOwn(PRINT_HINTS, desktop) ? desktop : 'other']();

// Where the desktop runs the shortcuts instead of Kelvo: "gnome" (Kelvo writes them into its
// keyboard settings once the user asks), "sway" and "hyprland" (lines for the configuration).
const desktopKeys = (report) => report.desktopShortcuts ?? { desktop: '', written: false, lines: [] };
const DESKTOP_NAMES = { gnome: 'GNOME', sway: 'Sway', hyprland: 'Hyprland' };

// True when the keys do nothing until the user sets them up in the desktop.
function keysWaitForDesktop(report) {
  const { desktop, written } = desktopKeys(report);
  return desktop !== '' && !(desktop === 'gnome' && written);
}

// The start page's line about a desktop that owns the shortcuts.
export function desktopLineText(report) {
  const { desktop, written } = desktopKeys(report);
  if (desktop === '' || (desktop === 'gnome' && written)) return '';
  if (desktop === 'gnome') return t('Your desktop owns the shortcuts here. Set them up in Options, Hotkeys.');
  return t('Your desktop owns the shortcuts here. Options, Hotkeys shows the lines for its configuration.');
}

function paintDesktopKeys(report) {
  const { desktop, written, lines } = desktopKeys(report);
  const box = document.getElementById('desktop-keys');
  box.hidden = desktop === '';
  if (box.hidden) return;
  const name = DESKTOP_NAMES[desktop] ?? desktop;
  let text;
  if (desktop === 'gnome') {
    text = written
      ? t('Kelvo\'s shortcuts are in GNOME\'s keyboard settings. Changes here update them there.')
      : t('GNOME runs the shortcuts here. Kelvo can add its shortcuts to GNOME\'s keyboard settings for you.');
  } else {
    text = lines.length
      ? t('{desktop} runs the shortcuts here. Add these lines to its configuration file, then reload it:', { desktop: name })
      : t('{desktop} runs the shortcuts here. Switch a shortcut on to get the line for its configuration file.', { desktop: name });
  }
  document.getElementById('desktop-keys-text').textContent = text;
  document.getElementById('gnome-setup').hidden = !(desktop === 'gnome' && !written);
  const pre = document.getElementById('config-lines');
  pre.textContent = lines.join('\n');
  pre.hidden = desktop === 'gnome' || lines.length === 0;
  document.getElementById('copy-lines').hidden = pre.hidden;
}

function paintDesktopLine(report) {
  const line = document.getElementById('desktop-line');
  line.textContent = desktopLineText(report);
  line.hidden = line.textContent === '';
}

// Where the desktop asks whether Kelvo may take screenshots: the step in General while it is
// not allowed, and a line on the start page.
function paintPermission(report) {
  const state = report.screenshotPermission ?? '';
  const missing = state === 'unasked' || state === 'refused';
  document.getElementById('permission').hidden = !missing;
  document.getElementById('permission-line').hidden = !missing;
  if (!missing) return;
  document.getElementById('permission-text').textContent = state === 'unasked'
    ? t('Your desktop asks once whether Kelvo may take screenshots. Answer it now, while this window is in front.')
    : t('Your desktop does not let Kelvo take screenshots. Click the button to be asked again.');
}

function paintKeysLine(report) {
  const line = document.getElementById('keys-line');
  const { shotEnabled, shotKey } = report.settings;
  if (shotEnabled && report.shotOk && !keysWaitForDesktop(report)) {
    const cap = document.createElement('span');
    cap.className = 'keycap';
    cap.textContent = shortcutLabel(shotKey);
    // The key cap's place in the sentence is the translation's: "{key}" marks it.
    const [before, after = ''] = t('or press {key}').split('{key}');
    line.replaceChildren(before, cap, after);
    line.hidden = false;
  } else {
    line.replaceChildren();
    line.hidden = true;
  }
}

// Each field shows its stored shortcut; one that is switched on but held by another program
// is marked where the start page's warning sends the user, in the recorder's words.
function paintShortcutFields(report) {
  const ok = { shotKey: report.shotOk, fullKey: report.fullOk };
  const enabled = { shotKey: report.settings.shotEnabled, fullKey: report.settings.fullEnabled };
  for (const field of document.querySelectorAll('input.shortcut')) {
    if (document.activeElement === field) continue;
    const text = report.settings[field.dataset.key] ?? '';
    field.value = shortcutLabel(text);
    if (enabled[field.dataset.key] && !ok[field.dataset.key] && text) {
      showVerdict(field, t('Another program uses {shortcut}.', { shortcut: shortcutLabel(text) }), true);
      field.dataset.taken = 'true';
    } else if (field.dataset.taken) {
      showVerdict(field, '');
    }
  }
}

// What closing the window leaves: the tray icon, or (where nothing shows it) the ways back.
export function closeLineText(report) {
  if (report.trayIcon !== 'missing') return t('Closing this window keeps Kelvo next to the clock.');
  const { shotEnabled, shotKey } = report.settings;
  if (shotEnabled && report.shotOk && !keysWaitForDesktop(report))
    return t('Kelvo has no icon next to the clock here. Closing this window keeps it running: press {key} for a screenshot, or start Kelvo again to come back.', { key: shortcutLabel(shotKey) });
  return t('Kelvo has no icon next to the clock here. Closing this window keeps it running: start Kelvo again to come back.');
}

function paintWarning(report) {
  const warning = document.getElementById('warning');
  warning.textContent = warningText(report);
  warning.hidden = warning.textContent === '';
}

// A control the user is working with keeps what the user is doing: the focused shortcut field
// keeps its text until recording ends, a slider being dragged keeps its position.
export function paint(report) {
  if (!report) return;
  const { settings } = report;
  for (const box of document.querySelectorAll('input[data-setting]')) box.checked = Boolean(settings[box.dataset.setting]);
  document.getElementById('autostart').checked = Boolean(report.autostart);
  document.getElementById('folder').textContent = report.folder ?? '';
  const folderWarning = document.getElementById('folder-warning');
  folderWarning.textContent = report.folderProblem
    ? t('Pictures cannot be saved in this folder: {reason}. Choose another one.', { reason: report.folderProblem })
    : '';
  folderWarning.hidden = !report.folderProblem;
  paintShortcutFields(report);
  document.getElementById('format').value = settings.format === 'jpg' ? 'jpg' : 'png';
  const quality = document.getElementById('quality');
  if (!quality.matches(':active')) {
    quality.value = String(settings.quality);
    document.getElementById('quality-value').textContent = quality.value;
  }
  quality.disabled = settings.format !== 'jpg';
  document.getElementById('print-hint').textContent = printHint(report.desktop);
  paintKeysLine(report);
  paintWarning(report);
  document.getElementById('close-line').textContent = closeLineText(report);
  paintDesktopKeys(report);
  paintDesktopLine(report);
  paintPermission(report);
  paintTrayHint(report);
}

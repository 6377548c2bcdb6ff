// The start page's hint for GNOME, whose top bar shows tray icons only with the AppIndicator
// extension: said once. It stays for the life of the page that showed it (until "Got it"),
// and no page says it again once the user could see it: a page loaded while its window is
// hidden (the start with the session) waits until the window shows.
import { t } from '../shared/i18n.js';

const SAID = 'trayHintSaid';
const storage = window.localStorage;
let onScreen = false;  // this page shows the hint
let dismissed = false;

const hint = () => document.getElementById('tray-hint');

function markSaidWhenSeen() {
  if (onScreen && document.visibilityState === 'visible') storage.setItem(SAID, '1');
}
document.addEventListener('visibilitychange', markSaidWhenSeen);

// Whether the report asks for the hint: GNOME, and nothing on the desktop shows the icon.
export const trayHintWanted = (report) => report.desktop === 'gnome' && report.trayIcon === 'missing';

export function paintTrayHint(report) {
  const wanted = trayHintWanted(report);
  if (!wanted) onScreen = false;
  else if (!onScreen && !dismissed && !storage.getItem(SAID)) onScreen = true;
  hint().hidden = !onScreen;
  if (!onScreen) return;
  document.getElementById('tray-hint-text').textContent = t(
    'GNOME shows Kelvo\'s icon next to the clock only with the AppIndicator extension. Install the package {package}, turn the extension on in the Extensions app, then log out and back in.',
    { package: 'gnome-shell-extension-appindicator' });
  markSaidWhenSeen();
}

export function dismissTrayHint() {
  dismissed = true;
  onScreen = false;
  storage.setItem(SAID, '1');
  hint().hidden = true;
}

// The last state report and the commands that change it. Commands that read or change
// settings run one after another, and each change is laid over the newest report when it
// is sent, so two quick changes never undo each other.
import { invoke } from '../shared/bridge.js';
import { t } from '../shared/i18n.js';
import { showStatus, showFailure } from './status.js';

let report = null;
let queue = Promise.resolve();
let painting = 0; // jobs queued or running that end by painting
let painter = () => {};

export const current = () => report;
export function onReport(paint) { painter = paint; }

// Runs `job` after every earlier job has settled; a failing job never stops the queue.
export function inTurn(job) {
  const run = queue.then(job);
  queue = run.catch(() => {});
  return run;
}

// The same for a job that ends by painting (paintUnlessMoreWaits).
function inTurnPainting(job) {
  painting += 1;
  return inTurn(() => Promise.resolve().then(job).finally(() => { painting -= 1; }));
}

// Paints the kept report unless a later painting job waits: that one paints what it gets, and
// painting now would show an older record for a moment (a box just ticked, unticked again).
function paintUnlessMoreWaits() {
  if (painting <= 1) painter(report);
}

async function readState() {
  report = await invoke('get_state');
}

// Re-reads the report and paints it; a failure goes to the status line.
export function refresh() {
  return inTurnPainting(async () => {
    try {
      await readState();
    } catch (e) {
      showFailure(e);
    }
    paintUnlessMoreWaits();
  });
}

// Saves the kept settings with `changes` laid over them, then paints what the native side
// kept: the new report on success, a fresh read after a failure. `say` shows the outcome
// (the status line unless the change has its own place for it).
export function save(changes, say = showStatus) {
  return inTurnPainting(async () => {
    if (!report) {
      // Without a report there is no whole record to send; reading one is all we can do.
      try { await readState(); } catch (e) { showFailure(e); }
      paintUnlessMoreWaits();
      return;
    }
    try {
      report = await invoke('save_settings', { new: { ...report.settings, ...changes } });
      say(t('Saved.'), false);
    } catch (e) {
      say(String(e), true);
      try { await readState(); } catch { /* keep the old report and its failure message */ }
    }
    paintUnlessMoreWaits();
  });
}

export function setAutostart(on) {
  return inTurn(async () => {
    try {
      await invoke('set_autostart', { on });
      showStatus(t('Saved.'));
    } catch (e) {
      showFailure(e);
    }
  }).then(refresh);
}

export function pauseHotkeys(on) {
  return inTurn(() => invoke('pause_hotkeys', { on }).catch(showFailure));
}

// Has the native side write the shortcuts into the desktop's own settings; paints what it reports.
export function setUpDesktopShortcuts() {
  return inTurnPainting(async () => {
    try {
      report = await invoke('set_up_desktop_shortcuts');
      showStatus(t('Saved.'));
    } catch (e) {
      showFailure(e);
    }
    paintUnlessMoreWaits();
  });
}

// Has the desktop ask the user whether Kelvo may take screenshots, then shows the answer.
export function allowScreenshots() {
  return inTurn(async () => {
    try {
      const allowed = await invoke('allow_screenshots');
      if (allowed) showStatus(t('Screenshots are allowed.'));
      else showFailure(t('Your desktop did not allow screenshots.'));
    } catch (e) {
      showFailure(e);
    }
  }).then(refresh);
}

// The one-line status under the views: a message, or a failure in the accent colour.
const line = () => document.getElementById('status');

export function showStatus(text, failure = false) {
  const el = line();
  el.textContent = text;
  el.classList.toggle('failure', failure);
}

export const showFailure = (text) => showStatus(String(text), true);
export const clearStatus = () => showStatus('');

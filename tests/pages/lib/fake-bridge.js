// Stands in for pages/shared/bridge.js in page tests. Same exports; every call is recorded
// in window.__calls, answers come from window.__answers (set per test), events are fired
// by tests with window.__fire(name, payload); events the page emits land in window.__emitted.
const listeners = new Map();
window.__calls = [];
window.__emitted = [];
window.__answers = window.__answers ?? {};

function answer(name) {
  const a = window.__answers[name];
  if (typeof a === 'function') return a;
  return () => a;
}

export function invoke(name, args = {}) {
  window.__calls.push({ name, args });
  try {
    return settle(answer(name)(args));
  } catch (e) {
    return Promise.reject(String(e));
  }
}

// Like the real transport, the body is copied when sent and every answer is a fresh buffer:
// the page may give its own buffers back to the engine once they are handed on.
function copyOf(bytes) {
  if (bytes instanceof ArrayBuffer) return bytes.slice(0);
  if (ArrayBuffer.isView(bytes)) return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return bytes;
}

export function invokeRaw(name, body, headers = {}) {
  body = copyOf(body);
  window.__calls.push({ name, headers, bodyLength: body.byteLength, body });
  return settle(answer(name)({ headers, body }));
}

function settle(a) {
  if (a && typeof a === 'object' && 'error' in a && Object.keys(a).length === 1) return Promise.reject(a.error);
  return Promise.resolve(a === undefined ? null : a);
}

export function invokeBytes(name) {
  window.__calls.push({ name, args: {} });
  return settle(copyOf(answer(name)({})));
}

export function listen(event, handler) {
  if (!listeners.has(event)) listeners.set(event, new Set());
  listeners.get(event).add(handler);
  return () => listeners.get(event).delete(handler);
}

export function emit(event, payload) {
  window.__emitted.push({ event, payload });
}

export function mark() {}

export function windowLabel() {
  return window.__label ?? 'main';
}

window.__fire = (event, payload) => {
  for (const h of listeners.get(event) ?? []) h(payload);
};

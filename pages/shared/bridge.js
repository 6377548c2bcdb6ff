// The only module that talks to the native side, through the program's web-process extension:
// commands and events as JSON text (kelvoInvoke, kelvoEmit), raw bodies and raw answers in
// shared memory (kelvoSend, kelvoBytes). Where the extension is missing, commands and events
// fall back to script messages and raw bodies and answers to POST kelvo://app/ipc/NAME, sent
// through window.__kelvoPost and window.__kelvoFetch, which the program gives the top frame only.
// Events come in through window.__kelvoDispatch, which the native side calls in every view.

const listeners = new Map();

// Rejections carry the plain error text, whatever shape the engine gave it.
function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

export function invoke(name, args = {}) {
  const message = JSON.stringify({ name, args: args ?? {} });
  const sent = typeof window.kelvoInvoke === 'function'
    ? new Promise((resolve, reject) => window.kelvoInvoke(message, resolve, reject))
    : window.__kelvoPost('kelvo', message);
  return sent.then(
    (text) => (typeof text === 'string' ? JSON.parse(text) : null),
    (error) => Promise.reject(errorText(error)),
  );
}

async function post(name, body, headers) {
  let response;
  try {
    response = await window.__kelvoFetch(`kelvo://app/ipc/${encodeURIComponent(name)}`, { method: 'POST', body, headers });
  } catch (error) {
    throw errorText(error);
  }
  if (!response.ok) {
    const text = await response.text();
    let message = text;
    try {
      message = JSON.parse(text);
    } catch {
      // Not a JSON string: pass the text on as it came.
    }
    throw String(message);
  }
  return response;
}

export async function invokeRaw(name, body, headers = {}) {
  // A Blob body takes down the UI process of this engine; send its bytes instead.
  if (typeof Blob !== 'undefined' && body instanceof Blob) body = await body.arrayBuffer();
  const bytes = body instanceof ArrayBuffer || ArrayBuffer.isView(body);
  if (!bytes) {
    // Not bytes: sent as JSON so that the program can say that no picture came.
    body = JSON.stringify(body ?? null);
    headers = { ...headers, 'content-type': 'application/json' };
  }
  if (bytes && typeof window.kelvoSend === 'function') {
    const text = await new Promise((resolve, reject) => {
      window.kelvoSend(name, JSON.stringify(headers), body, resolve, (error) => reject(errorText(error)));
    });
    return JSON.parse(text);
  }
  const response = await post(name, body, headers);
  return response.json();
}

export async function invokeBytes(name) {
  // The program's web-process extension hands the bytes over in shared memory; the scheme
  // streams them in small pieces and is only the road when the extension is not there.
  if (typeof window.kelvoBytes === 'function') {
    return new Promise((resolve, reject) => {
      window.kelvoBytes(name, resolve, (error) => reject(errorText(error)));
    });
  }
  const response = await post(name, new ArrayBuffer(0), {});
  return response.arrayBuffer();
}

export function listen(event, handler) {
  if (!listeners.has(event)) listeners.set(event, new Set());
  const handlers = listeners.get(event);
  handlers.add(handler);
  return () => handlers.delete(handler);
}

export function emit(event, payload) {
  const message = JSON.stringify({ event, payload: payload ?? null });
  if (typeof window.kelvoEmit === 'function') window.kelvoEmit(message);
  else window.__kelvoPost('kelvoEmit', message);
}

// A time stamp for the program's step timing (KELVO_TIMING=1); nothing otherwise.
export function mark(step) {
  if (typeof window.kelvoMark === 'function') window.kelvoMark(step);
}

export function windowLabel() {
  return window.__kelvoLabel;
}

window.__kelvoDispatch = (event, payload) => {
  for (const handler of [...(listeners.get(event) ?? [])]) {
    try {
      handler(payload);
    } catch (error) {
      console.error(error);
    }
  }
};

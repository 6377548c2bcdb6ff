// Makes the finished picture and hands it to the native side: raw RGBA for the clipboard or a
// pin, or a PNG or JPEG file for saving.
import { t } from '../shared/i18n.js';
import { invoke, invokeRaw, mark } from '../shared/bridge.js';
import { bounds, fileName } from './core.js';
import { renderShot, renderOutput, flatten, freeSurface, freeBuffer, plain } from './draw.js';

async function encode(surface, type, quality) {
  let blob = null;
  try {
    if (typeof surface.convertToBlob === 'function') blob = await surface.convertToBlob({ type, quality });
    else blob = await new Promise((resolve) => surface.toBlob(resolve, type, quality));
  } catch (e) {
    console.error(e);
  }
  if (!blob || blob.size === 0) throw new Error(t('The picture could not be made.'));
  // The native side takes array buffers only; a Blob body is not accepted there.
  return blob.arrayBuffer();
}

// The selection as a rectangle of whole picture pixels, when the copy is exactly that part of the
// picture: no marks, no card. The program then cuts it from the picture it captured, the same
// bytes the page would compose, without composing a monitor-sized picture and handing it over.
export function plainArea(base, selection, ops, background) {
  if (ops.length > 0 || !plain(background)) return null;
  if (selection.shape !== 'rect' && selection.shape !== 'full') return null;
  const { x, y, w, h } = selection;
  if (![x, y, w, h].every(Number.isInteger) || x < 0 || y < 0 || w < 1 || h < 1) return null;
  if (x + w > base.width || y + h > base.height) return null;
  return { x, y, width: w, height: h };
}

// kind is "copy", "pin" or "save"; a pin goes where the selection's corner is on this monitor.
// Rejects with the native side's text or a page Error.
// Every monitor-sized surface and buffer made here is freed as soon as it has been used: the
// picture before its bytes travel (they are a copy), and again in `finally` for the error paths
// (freeing twice is harmless).
export async function composeAndSend(kind, { shot, base, selection, ops, background, format }) {
  const area = kind === 'copy' ? plainArea(base, selection, ops, background) : null;
  if (area) {
    // Both leave at once: the key's repaint of the editor would hold the second call back.
    const remembered = invoke('remember_selection', { selection });
    await Promise.all([remembered, invoke('copy_area', { area: { shot, ...area } })]);
    return;
  }
  const cut = renderShot(base, selection, ops);
  const picture = renderOutput(cut, background);
  if (picture !== cut) freeSurface(cut);
  try {
    await invoke('remember_selection', { selection });
    if (kind === 'copy' || kind === 'pin') {
      const { width, height } = picture;
      const pixels = picture.getContext('2d').getImageData(0, 0, width, height).data;
      freeSurface(picture);
      mark(`page: ${kind} composed`);
      const headers = { 'x-width': String(width), 'x-height': String(height) };
      if (kind === 'pin') {
        const corner = bounds(selection);
        headers['x-left'] = String(Math.max(0, Math.floor(corner.x)));
        headers['x-top'] = String(Math.max(0, Math.floor(corner.y)));
      }
      try {
        await invokeRaw(kind === 'pin' ? 'pin_shot' : 'copy_shot', pixels.buffer, headers);
      } finally {
        freeBuffer(pixels.buffer);
      }
      return;
    }
    const jpg = format.type === 'jpg';
    let file;
    if (jpg) {
      const opaque = flatten(picture, background.color);
      try {
        file = await encode(opaque, 'image/jpeg', format.quality / 100);
      } finally {
        freeSurface(opaque);
      }
    } else {
      file = await encode(picture, 'image/png');
    }
    freeSurface(picture);
    try {
      await invokeRaw('save_shot', file, { 'x-ext': jpg ? 'jpg' : 'png', 'x-name': fileName(new Date()) });
    } finally {
      freeBuffer(file);
    }
  } finally {
    freeSurface(picture);
  }
}

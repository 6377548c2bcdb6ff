// Makes the finished picture and hands it to the native side: raw RGBA for the clipboard or a
// pin, or a PNG or JPEG file for saving.
import { t } from '../shared/i18n.js';
import { invoke, invokeRaw } from '../shared/bridge.js';
import { bounds, fileName } from './core.js';
import { renderShot, renderOutput, flatten, freeSurface, freeBuffer } from './draw.js';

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

// kind is "copy", "pin" or "save"; a pin goes where the selection's corner is on this monitor.
// Rejects with the native side's text or a page Error.
// Every monitor-sized surface and buffer made here is freed as soon as it has been used: the
// picture before its bytes travel (they are a copy), and again in `finally` for the error paths
// (freeing twice is harmless).
export async function composeAndSend(kind, { base, selection, ops, background, format }) {
  const cut = renderShot(base, selection, ops);
  const picture = renderOutput(cut, background);
  if (picture !== cut) freeSurface(cut);
  try {
    await invoke('remember_selection', { selection });
    if (kind === 'copy' || kind === 'pin') {
      const { width, height } = picture;
      const pixels = picture.getContext('2d').getImageData(0, 0, width, height).data;
      freeSurface(picture);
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

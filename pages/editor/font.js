// The face of text marks and of the signature; the editor's typing box uses the same one.
// system-ui is the desktop's own interface font (fontconfig picks it), so marks read like the rest of it.
export const TEXT_FAMILY = 'system-ui, sans-serif';
export const textFont = (px) => `600 ${px}px ${TEXT_FAMILY}`;

// The face of text marks and of the signature; the editor's typing box uses the same one.
export const TEXT_FAMILY = '"Segoe UI", system-ui, sans-serif';
export const textFont = (px) => `600 ${px}px ${TEXT_FAMILY}`;

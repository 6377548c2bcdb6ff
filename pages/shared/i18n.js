// The pages' texts in the user's language. The program puts the catalogue of the language it
// chose into window.__kelvoCatalogue before any page script runs ({language, direction,
// texts}, made from the same .po files as the native side's texts); without one, English.
const catalogue = globalThis.__kelvoCatalogue ?? { language: 'en', direction: 'ltr', texts: {} };

export const language = catalogue.language;
export const direction = catalogue.direction === 'rtl' ? 'rtl' : 'ltr';

const spaced = (text) => text.replace(/\s+/g, ' ').trim();

// `text` in the user's language, with every "{name}" filled from `values`.
export function t(text, values = {}) {
  const translated = Object.hasOwn(catalogue.texts, text) ? catalogue.texts[text] : text;
  return translated.replace(/\{(\w+)\}/g, (whole, name) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}

// Attributes whose text people read or hear; po/html_texts.py takes the same ones.
const ATTRIBUTES = ['aria-label', 'title', 'placeholder', 'alt'];
const untranslated = (node) => Boolean(node.parentElement?.closest('[translate="no"], script, style'));

// Translates the texts and named attributes written in the page's HTML (what translate="no"
// marks stays), and sets the page's language and direction.
export function translatePage(doc = document) {
  doc.documentElement.lang = language;
  doc.documentElement.dir = direction;
  if (doc.title && !doc.querySelector('title[translate="no"]')) doc.title = t(spaced(doc.title));
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = spaced(node.data);
    if (text && !untranslated(node)) node.data = node.data.replace(/\S[\s\S]*\S|\S/, () => t(text));
  }
  for (const el of doc.body.querySelectorAll(ATTRIBUTES.map((a) => `[${a}]`).join(','))) {
    if (el.closest('[translate="no"]')) continue;
    for (const name of ATTRIBUTES) {
      const text = spaced(el.getAttribute(name) ?? '');
      if (text) el.setAttribute(name, t(text));
    }
  }
}

// Line icons on a 24 by 24 grid; the stroke colour follows the button's text colour.
const SVG = 'http://www.w3.org/2000/svg';

const DRAWINGS = {
  move: [['path', { d: 'M12 3v18M3 12h18M9 6l3-3 3 3M9 18l3 3 3-3M6 9l-3 3 3 3M18 9l3 3-3 3' }]],
  pen: [['path', { d: 'M4 20l4-1L19 8l-3-3L5 16zM14 7l3 3' }]],
  line: [['path', { d: 'M5 19L19 5' }]],
  arrow: [['path', { d: 'M5 19L19 5M10 5h9v9' }]],
  rect: [['rect', { x: 4, y: 6, width: 16, height: 12, rx: 1 }]],
  ellipse: [['ellipse', { cx: 12, cy: 12, rx: 8.5, ry: 7 }]],
  highlight: [['path', { d: 'M9 14l-3 4h5l1-1M9 14l8-9 3 3-8 9zM4 21h16' }]],
  text: [['path', { d: 'M5 7V5h14v2M12 5v14M9 19h6' }]],
  step: [['circle', { cx: 12, cy: 12, r: 8.5 }], ['path', { d: 'M10.5 9.5l2-1.5v8' }]],
  pixelate: [['path', { d: 'M4 4h5v5H4zM9 9h6v6H9zM15 4h5v5h-5zM4 15h5v5H4zM15 15h5v5h-5z' }]],
  blur: [['circle', { cx: 12, cy: 12, r: 8, 'stroke-dasharray': '2.5 2.5' }], ['circle', { cx: 12, cy: 12, r: 3.5 }]],
  backdrop: [['rect', { x: 3, y: 4, width: 18, height: 16, rx: 3, class: 'filled', opacity: 0.35 }], ['path', { d: 'M8 8h8M12 8v9' }]],
  cover: [['rect', { x: 4, y: 6, width: 16, height: 12, rx: 1, class: 'filled' }]],
  undo: [['path', { d: 'M9 7L4 12l5 5M4 12h10a6 6 0 0 1 6 6' }]],
  redo: [['path', { d: 'M15 7l5 5-5 5M20 12H10a6 6 0 0 0-6 6' }]],
  background: [['rect', { x: 3, y: 3, width: 18, height: 18, rx: 3 }], ['rect', { x: 8, y: 8, width: 8, height: 8, rx: 1 }]],
  copy: [['rect', { x: 9, y: 9, width: 11, height: 11, rx: 2 }], ['path', { d: 'M5 15V6a2 2 0 0 1 2-2h8' }]],
  save: [['path', { d: 'M12 4v11M7 11l5 5 5-5M5 20h14' }]],
  pin: [['path', { d: 'M9 4h6M10 4v6l-3 4h10l-3-4V4M12 14v7' }]],
  close: [['path', { d: 'M6 6l12 12M18 6L6 18' }]],
};

export function icon(name) {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  svg.classList.add('icon');
  for (const [tag, attrs] of DRAWINGS[name]) {
    const el = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
    svg.append(el);
  }
  return svg;
}

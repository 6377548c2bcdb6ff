// Shows the editor's state: the top surface, the bars, the hint, the size label and the panel.
// Reads the state and never changes it.
import { bounds, usable } from './core.js';
import { markStates, placeToolbar, placePanel, placeSizeLabel, shapeBarInTheWay } from './bars.js';
import { fitBar, SHAPE_STEPS, TOOL_STEPS } from './fit.js';
import { makeTopPainter } from './top-painter.js';
import { cardAround, cardName } from './card.js';
import { shapeTool } from './tools/selection/index.js';
import { markTool } from './tools/marks/index.js';

export function makeView({ ed, base, top, hint, toolHint, sizeLabel, shapeBar, toolBar, panel, keyList, drawPreview }) {
  const page = () => ({ width: window.innerWidth, height: window.innerHeight });
  const painter = makeTopPainter(top.getContext('2d'));

  function redraw() {
    if (ed.shotId === null) {
      for (const el of [shapeBar, hint, toolHint, sizeLabel, toolBar, panel, keyList]) el.hidden = true;
      return;
    }
    keyList.hidden = !ed.keysOpen;
    // The card shows around a selection, and around an area while it is being drawn.
    const area = ed.area();
    const carded = area && (ed.selection || ed.drawingArea()) && usable(area);
    painter.paint({
      card: carded ? cardAround(area, ed.background) : null,
      W: ed.W,
      H: ed.H,
      unit: ed.unit(),
      area,
      ops: ed.shownMarks(),
      liveOp: ed.liveMark(),
      picked: ed.pickedMark(),
      selection: ed.selection,
      showHandles: ed.showsHandles(),
      corners: ed.corners,
      pointer: ed.pointer,
      source: base,
    });
    updateBars();
  }

  function updateBars() {
    const dragging = !!ed.gesture;
    const drawing = ed.drawingArea();
    const pg = page();
    shapeBar.hidden = dragging;
    const inTheWay = [];
    // The hint goes below the shape bar's real height, which changes only when it is refitted.
    if (fitBar(shapeBar, SHAPE_STEPS, pg.width - 16)) {
      hint.style.top = `${Math.max(74, shapeBar.getBoundingClientRect().bottom + 10)}px`;
    }
    hint.hidden = !!ed.selection || dragging;
    hint.textContent = shapeTool(ed.shape).hint;
    // A tool that needs a word of warning (which one hides secrets) says it while it is chosen.
    const toolWords = ed.selection && !dragging ? markTool(ed.tool)?.hint : null;
    toolHint.hidden = !toolWords;
    if (toolWords) {
      toolHint.textContent = toolWords;
      toolHint.style.top = hint.style.top;
    }
    markStates([shapeBar, toolBar], ed);

    const k = ed.unit();
    const area = ed.area();
    sizeLabel.hidden = !area;
    // A resize that has made the area too small keeps the label's last text and place.
    const labelled = area && (usable(area) || drawing) ? bounds(area) : null;
    if (labelled) sizeLabel.textContent = `${labelled.w} × ${labelled.h}`;

    if (!ed.selection || drawing) {
      toolBar.hidden = true;
      panel.hidden = true;
      if (labelled) moveSizeLabel(labelled, k, pg, null);
      return;
    }
    // The picture comes first: the shape bar gives way to the selection, its card and the bars.
    // A card around the selection is part of the picture: the bars keep off it as well, so they
    // go by the part of it on this monitor.
    const card = cardAround(ed.selection, ed.background);
    const shown = card ? onPicture(card, ed.W, ed.H) : bounds(ed.selection);
    const sel = screenBox(shown, k);
    inTheWay.push(sel);
    toolBar.hidden = false;
    // The card's name and the text option change the bar's width as much as the room does.
    fitBar(toolBar, TOOL_STEPS, pg.width - 16, [cardName(ed.background), ed.textOptionShown() ? 'text' : ''].filter(Boolean).join('|'));
    const r = toolBar.getBoundingClientRect();
    const bar = { width: r.width, height: r.height };
    const place = placeToolbar(shown, k, pg, bar);
    let barTop = place.top;
    panel.hidden = !ed.panelOpen;
    if (ed.panelOpen) {
      panel.style.maxHeight = `${pg.height - bar.height - 24}px`;
      const pr = panel.getBoundingClientRect();
      const pp = placePanel({ ...bar, x: place.x, left: place.left, top: place.top }, pg, { width: pr.width, height: pr.height }, sel);
      barTop = pp.barTop;
      panel.style.left = `${pp.left}px`;
      panel.style.top = `${pp.top}px`;
      inTheWay.push({ left: pp.left, top: pp.top, width: pr.width, height: pr.height });
    }
    toolBar.style.left = `${place.left}px`;
    toolBar.style.top = `${barTop}px`;
    inTheWay.push({ ...bar, left: place.left, top: barTop });
    if (labelled) moveSizeLabel(labelled, k, pg, { ...bar, left: place.left, top: barTop });
    if (!shapeBar.hidden) {
      const r = shapeBar.getBoundingClientRect();
      shapeBar.hidden = shapeBarInTheWay({ left: r.left, top: r.top, width: r.width, height: r.height }, inTheWay);
    }
  }

  // The part of box b that lies on the W × H picture.
  function onPicture(b, W, H) {
    const x = Math.max(b.x, 0), y = Math.max(b.y, 0);
    return { x, y, w: Math.min(b.x + b.w, W) - x, h: Math.min(b.y + b.h, H) - y };
  }

  // A box in picture pixels as a screen box; null stays null.
  function screenBox(b, k) {
    return b && { left: b.x / k, top: b.y / k, width: b.w / k, height: b.h / k };
  }

  function moveSizeLabel(b, k, pg, bar) {
    const r = sizeLabel.getBoundingClientRect();
    const at = placeSizeLabel(b, k, pg, { width: r.width, height: r.height }, bar);
    sizeLabel.style.left = `${at.left}px`;
    sizeLabel.style.top = `${at.top}px`;
  }

  function refreshPreview() {
    if (!ed.panelOpen || !ed.selection) return;
    try {
      drawPreview(base, ed.selection, ed.history.ops, ed.background);
    } catch (e) {
      console.error('preview failed', e);
    }
  }

  // The surfaces were sized anew (a new shot, or the end of one): the next frame draws it all.
  function surfacesSized() {
    if (ed.shotId === null) painter.release();
    else painter.forget();
  }

  return { redraw, refreshPreview, surfacesSized };
}

// What assistive technology and the keyboard meet on a page: the controls of the browser's
// accessibility tree with their roles and names, and the focus ring of each Tab stop.

// Roles a user operates; everything else in the tree is text, structure or a list's own parts.
const CONTROL_ROLES = new Set(['button', 'link', 'checkbox', 'radio', 'switch', 'tab', 'textbox', 'searchbox',
  'combobox', 'slider', 'spinbutton', 'menuitem']);

// [role, accessible name, description] of every control the page shows, in document order,
// read from the browser's own accessibility tree (hidden controls are not in it).
export async function controls(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    return nodes
      .filter((n) => !n.ignored && CONTROL_ROLES.has(n.role?.value))
      .map((n) => [n.role.value, n.name?.value ?? '', n.description?.value ?? '']);
  } finally {
    await cdp.detach();
  }
}

// Walks the page's Tab order from the top until it comes round again, and returns for each
// stop what it is (id, data key or text) and whether it shows a ring: a solid outline at least
// 2 px wide in a colour other than the page's background.
export async function tabStops(page) {
  // A click on the page's top corner, before every control, is where the walk starts.
  await page.mouse.click(1, 1);
  const stops = [];
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body) return null;
      const style = getComputedStyle(el);
      const background = getComputedStyle(document.body).backgroundColor;
      return {
        key: el.id || el.dataset.key || el.dataset.setting || el.dataset.link || el.textContent,
        ring: style.outlineStyle === 'solid' && parseFloat(style.outlineWidth) >= 2 && style.outlineColor !== background,
      };
    });
    if (!stop) continue; // past the last control, the browser's own stop
    if (stops.some((s) => s.key === stop.key)) break;
    stops.push(stop);
  }
  return stops;
}

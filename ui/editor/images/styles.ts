// The sheets of the pictures: the base look of rows, frames, the grip and the source button, and the site's
// grid columns written from its rules.
import type { ImageGridRules } from '../../markdown/dialect/grid-rules';

const BASE_ID = 'vk-inline-images-style';
const GRID_ID = 'vk-image-grid-style';

const BASE = `
.vk-image-row { display: flex; flex-wrap: wrap; gap: 8px; padding: 4px 2px 4px 4px; align-items: flex-start; }
.vk-image-row.vk-image-grid { display: grid; grid-template-columns: minmax(0, 1fr); }
.vk-image-frame { position: relative; margin: 0; max-width: 100%; border-radius: 4px; cursor: default; line-height: 0; }
.vk-image-frame img { display: block; max-width: 100%; max-height: 480px; border-radius: 4px; }
.vk-image-frame img.vk-image-cropped { object-fit: cover; max-height: none; }
.vk-image-grid .vk-image-frame img { width: 100%; max-height: none; }
.vk-image-frame.vk-image-selected { outline: 2px solid var(--accent, #8ab4ff); outline-offset: 2px; }
.vk-image-placeholder { width: 160px; height: 120px; border-radius: 4px; background: var(--bg-2, rgba(127, 127, 127, 0.12)); }
.vk-image-missing { line-height: 1.4; padding: 0.4em 0.6em; color: var(--text-dim, #999); font-style: italic;
  border: 1px dashed var(--border, #666); border-radius: 4px; }
.vk-image-source { position: absolute; top: 6px; right: 6px; line-height: 1.2; font-size: 12px; padding: 2px 8px;
  border-radius: 4px; border: 1px solid var(--border, #666); background: var(--bg-1, #1e1e1e); color: var(--text, #ddd);
  opacity: 0; transition: opacity 0.1s; cursor: pointer; }
.vk-image-frame:hover .vk-image-source, .vk-image-selected .vk-image-source { opacity: 0.92; }
.vk-image-grip { position: absolute; right: -5px; bottom: -5px; width: 12px; height: 12px; border-radius: 3px;
  background: var(--accent, #8ab4ff); border: 2px solid var(--bg-1, #1e1e1e); cursor: nwse-resize; opacity: 0; }
.vk-image-frame:hover .vk-image-grip, .vk-image-selected .vk-image-grip { opacity: 1; }
.vk-image-grid .vk-image-grip { display: none; }
.vk-image-picked .cm-cursorLayer, .vk-image-picked .cm-cursor { display: none !important; }
`;

function sheet(id: string): HTMLStyleElement {
  let el = document.getElementById(id) as HTMLStyleElement | null;
  if (!el) {
    el = document.head.appendChild(document.createElement('style'));
    el.id = id;
  }
  return el;
}

/** Puts the base sheet in place, once. */
export function ensureBaseStyle(): void {
  if (!document.getElementById(BASE_ID)) sheet(BASE_ID).textContent = BASE;
}

/** The grid sheet's text for a site's rules. */
export function gridCss(rules: ImageGridRules): string {
  const out: string[] = [];
  for (const rule of rules.rules) {
    const css = `.vk-image-grid.vk-grid-${rule.count} { grid-template-columns: repeat(${rule.columns}, minmax(0, 1fr)); }`;
    out.push(rule.media ? `@media ${rule.media} { ${css} }` : css);
  }
  out.push(`.vk-image-grid .vk-image-frame img { object-fit: ${rules.objectFit}; }`);
  if (rules.aspectRatio !== null) out.push(`.vk-image-grid .vk-image-frame img { aspect-ratio: ${rules.aspectRatio}; height: auto; }`);
  return out.join('\n');
}

let written: string | null = null;
let lastRules: ImageGridRules | null | undefined;

/** Writes the grid sheet for `rules`, or removes it when there are none. */
export function writeGridStyle(rules: ImageGridRules | null): void {
  if (rules === lastRules) return;
  lastRules = rules;
  const css = rules ? gridCss(rules) : null;
  if (css === written) return;
  written = css;
  if (css === null) document.getElementById(GRID_ID)?.remove();
  else sheet(GRID_ID).textContent = css;
}

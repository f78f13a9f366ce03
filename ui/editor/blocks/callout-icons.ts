// The icon on a callout's head line, by its type: one style sheet, made once, masks the head's title with the
// type's icon from the interface's icon set, so it takes the callout's colour.
import pencil from '@phosphor-icons/core/assets/regular/pencil.svg?raw';
import clipboardText from '@phosphor-icons/core/assets/regular/clipboard-text.svg?raw';
import info from '@phosphor-icons/core/assets/regular/info.svg?raw';
import checkSquare from '@phosphor-icons/core/assets/regular/check-square.svg?raw';
import flame from '@phosphor-icons/core/assets/regular/flame.svg?raw';
import check from '@phosphor-icons/core/assets/regular/check.svg?raw';
import question from '@phosphor-icons/core/assets/regular/question.svg?raw';
import warning from '@phosphor-icons/core/assets/regular/warning.svg?raw';
import xCircle from '@phosphor-icons/core/assets/regular/x-circle.svg?raw';
import lightning from '@phosphor-icons/core/assets/regular/lightning.svg?raw';
import bug from '@phosphor-icons/core/assets/regular/bug.svg?raw';
import listBullets from '@phosphor-icons/core/assets/regular/list-bullets.svg?raw';
import quotes from '@phosphor-icons/core/assets/regular/quotes.svg?raw';
import { StateEffect } from '@codemirror/state';
import { type EditorView, ViewPlugin } from '@codemirror/view';
import { iconSvg, loadIconMap, svgMaskUrl } from '../../frontmatter/properties/icons';

/** Each icon with the callout types that show it. */
export const CALLOUT_ICONS: [string, string[]][] = [
  [pencil, ['note']],
  [clipboardText, ['abstract', 'summary', 'tldr']],
  [info, ['info']],
  [checkSquare, ['todo']],
  [flame, ['tip', 'hint', 'important']],
  [check, ['success', 'check', 'done']],
  [question, ['question', 'help', 'faq']],
  [warning, ['warning', 'caution', 'attention']],
  [xCircle, ['failure', 'fail', 'missing']],
  [lightning, ['danger', 'error']],
  [bug, ['bug']],
  [listBullets, ['example']],
  [quotes, ['quote', 'cite']],
];

const SHEET_ID = 'vk-callout-icons';

const SHAPE = 'content: ""; display: inline-block; width: 1.05em; height: 1.05em; margin-right: 0.35em; '
  + 'vertical-align: -0.15em; background-color: currentColor;';

/** The style sheet's text: a rule per icon for the head lines of its types, then the rule of a head that
 * names its own icon, which wins over its type's. */
export function calloutIconCss(): string {
  const rules = CALLOUT_ICONS.map(([svg, types]) => {
    const selectors = types.map((t) => `.cm-callout-${t}.cm-callout-head .vk-callout-title::before`).join(', ');
    const mask = `${svgMaskUrl(svg.trim())} center / contain no-repeat`;
    return `${selectors} { ${SHAPE} -webkit-mask: ${mask}; mask: ${mask}; }`;
  });
  const custom = 'var(--vk-callout-icon) center / contain no-repeat';
  rules.push(`.cm-callout-custom-icon.cm-callout-head .vk-callout-title::before { ${SHAPE} -webkit-mask: ${custom}; mask: ${custom}; }`);
  return rules.join('\n');
}

/** Sent once the full icon set has loaded, so heads naming an icon outside the built-in set are drawn again. */
export const directiveIconsLoaded = StateEffect.define<null>();

let missingIcon = false;
let fullSetLoaded = false;

/** The SVG of an icon named as a directive writes it: "rocket", "book-open" or "bookOpen". */
function namedIcon(name: string): string | null {
  const camel = name.trim().replace(/-([a-z0-9])/gi, (_, c: string) => c.toUpperCase());
  return iconSvg(camel) ?? iconSvg(name.trim());
}

/** The head line's style setting `--vk-callout-icon` to the named icon, or null while the icon is not known
 * (the full set is then loaded and the heads are drawn again). */
export function customIconStyle(name: string): string | null {
  const svg = namedIcon(name);
  if (svg) return `--vk-callout-icon: ${svgMaskUrl(svg.trim())}`;
  if (!fullSetLoaded) missingIcon = true;
  return null;
}

/** Loads the full icon set when a drawn head names an icon outside the built-in set. */
export const loadDirectiveIcons = ViewPlugin.fromClass(
  class {
    gone = false;
    constructor(readonly view: EditorView) {
      this.check();
    }
    update() {
      this.check();
    }
    check() {
      if (!missingIcon) return;
      missingIcon = false;
      void loadIconMap().then(() => {
        fullSetLoaded = true;
        if (!this.gone) this.view.dispatch({ effects: directiveIconsLoaded.of(null) });
      });
    }
    destroy() {
      this.gone = true;
    }
  },
);

/** Puts the icons' style sheet in the page, once. */
export function installCalloutIcons(): void {
  if (typeof document === 'undefined' || document.getElementById(SHEET_ID)) return;
  const style = document.createElement('style');
  style.id = SHEET_ID;
  style.textContent = calloutIconCss();
  document.head.appendChild(style);
}

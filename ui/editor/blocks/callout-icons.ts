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

const maskOf = (svg: string) => `url("data:image/svg+xml,${encodeURIComponent(svg.trim())}")`;

/** The style sheet's text: a rule per icon for the head lines of its types. */
export function calloutIconCss(): string {
  const shape = 'content: ""; display: inline-block; width: 1.05em; height: 1.05em; margin-right: 0.35em; '
    + 'vertical-align: -0.15em; background-color: currentColor;';
  return CALLOUT_ICONS.map(([svg, types]) => {
    const selectors = types.map((t) => `.cm-callout-${t}.cm-callout-head .vk-callout-title::before`).join(', ');
    const mask = `${maskOf(svg)} center / contain no-repeat`;
    return `${selectors} { ${shape} -webkit-mask: ${mask}; mask: ${mask}; }`;
  }).join('\n');
}

/** Puts the icons' style sheet in the page, once. */
export function installCalloutIcons(): void {
  if (typeof document === 'undefined' || document.getElementById(SHEET_ID)) return;
  const style = document.createElement('style');
  style.id = SHEET_ID;
  style.textContent = calloutIconCss();
  document.head.appendChild(style);
}

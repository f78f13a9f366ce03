// The icons the properties editor draws, as CSS masks of their SVG text so they take the text colour. The
// full set is loaded only when the icon picker opens.
import textAlignLeft from '@phosphor-icons/core/regular/text-align-left.svg?raw';
import list from '@phosphor-icons/core/regular/list.svg?raw';
import binary from '@phosphor-icons/core/regular/binary.svg?raw';
import checkSquare from '@phosphor-icons/core/regular/check-square.svg?raw';
import calendarBlank from '@phosphor-icons/core/regular/calendar-blank.svg?raw';
import clock from '@phosphor-icons/core/regular/clock.svg?raw';
import tag from '@phosphor-icons/core/regular/tag.svg?raw';
import arrowBendUpRight from '@phosphor-icons/core/regular/arrow-bend-up-right.svg?raw';
import textAa from '@phosphor-icons/core/regular/text-aa.svg?raw';
import magnifyingGlass from '@phosphor-icons/core/regular/magnifying-glass.svg?raw';
import warningOctagon from '@phosphor-icons/core/regular/warning-octagon.svg?raw';
import star from '@phosphor-icons/core/regular/star.svg?raw';
import imageBroken from '@phosphor-icons/core/regular/image-broken.svg?raw';
import eyeSlash from '@phosphor-icons/core/regular/eye-slash.svg?raw';
import image from '@phosphor-icons/core/regular/image.svg?raw';
import images from '@phosphor-icons/core/regular/images.svg?raw';
import clockCounterClockwise from '@phosphor-icons/core/regular/clock-counter-clockwise.svg?raw';
import prohibit from '@phosphor-icons/core/regular/prohibit.svg?raw';
import cursor from '@phosphor-icons/core/regular/cursor.svg?raw';
import githubLogo from '@phosphor-icons/core/regular/github-logo.svg?raw';
import palette from '@phosphor-icons/core/regular/palette.svg?raw';
import warning from '@phosphor-icons/core/regular/warning.svg?raw';
import link from '@phosphor-icons/core/regular/link.svg?raw';
import plus from '@phosphor-icons/core/regular/plus.svg?raw';
import caretDown from '@phosphor-icons/core/regular/caret-down.svg?raw';
import caretRight from '@phosphor-icons/core/regular/caret-right.svg?raw';
import bracketsCurly from '@phosphor-icons/core/regular/brackets-curly.svg?raw';

const BUILT_IN: Record<string, string> = {
  textAlignLeft,
  list,
  binary,
  checkSquare,
  calendarBlank,
  clock,
  tag,
  arrowBendUpRight,
  textAa,
  magnifyingGlass,
  warningOctagon,
  star,
  imageBroken,
  eyeSlash,
  image,
  images,
  history: clockCounterClockwise,
  prohibit,
  cursor,
  githubLogo,
  palette,
  warning,
  link,
  plus,
  caretDown,
  caretRight,
  bracketsCurly,
};

let fullMap: ReadonlyMap<string, string> | null = null;
let loading: Promise<ReadonlyMap<string, string>> | null = null;

/** Loads the full icon set once. */
export function loadIconMap(): Promise<ReadonlyMap<string, string>> {
  loading ??= import('./icon-map').then((module) => (fullMap = module.ICON_MAP));
  return loading;
}

/** The SVG text of an icon, when it is built in or the full set has loaded. */
export function iconSvg(name: string): string | null {
  return BUILT_IN[name] ?? fullMap?.get(name) ?? null;
}

/** A CSS image address of an SVG document, URI-encoded so no markup reaches the page as markup. */
export function svgMaskUrl(svg: string): string {
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
}

/** An element drawing the named icon in the current text colour; an icon outside the built-in set is drawn
 * once the full set has loaded. */
export function iconElement(name: string, className = 'vk-fm-glyph'): HTMLSpanElement {
  const span = document.createElement('span');
  span.className = className;
  span.setAttribute('aria-hidden', 'true');
  const paint = (svg: string) => {
    const url = svgMaskUrl(svg);
    span.style.setProperty('-webkit-mask-image', url);
    span.style.setProperty('mask-image', url);
  };
  const svg = iconSvg(name);
  if (svg) paint(svg);
  else void loadIconMap().then(() => {
    const loaded = iconSvg(name);
    if (loaded) paint(loaded);
  });
  return span;
}

// Reads a site's image-grid rules from its own stylesheets. Loaded when a site's stylesheets are read, not with
// the interface: the style sheet parsers are a large part of a script.
import postcss, { type AtRule, type ChildNode, type Container, type Rule } from 'postcss';
import lessSyntax from 'postcss-less';
import scssSyntax from 'postcss-scss';
import { defaultImageGridRules, type ImageGridRule, type ImageGridRules, type ObjectFit, type Stylesheet } from './grid-rules';

const BREAKPOINTS: Record<string, number> = { sm: 640, md: 768, lg: 1024, xl: 1280, '2xl': 1536 };
const FITS = new Set<ObjectFit>(['cover', 'contain', 'fill', 'none', 'scale-down']);
const DESCENDED = new Set(['supports', 'layer', 'scope']);

/** A length in px, em or rem as pixels (an em counts 16 px), or null. */
function pixels(value: string): number | null {
  const m = /^(\d+(?:\.\d+)?|\.\d+)(px|em|rem)$/i.exec(value.trim());
  if (!m) return null;
  const n = Number(m[1]);
  return m[2].toLowerCase() === 'px' ? n : n * 16;
}

/** A media condition this reader understands, as "(min-width: Npx)" parts joined by " and "; "" for one
 * that says nothing about width; null for anything else. */
export function readMediaCondition(params: string): string | null {
  if (params.includes(',')) return null;
  const parts: string[] = [];
  for (const raw of params.split(/\s+and\s+/i)) {
    const part = raw.trim().toLowerCase();
    if (part === 'screen' || part === 'all' || part === 'only screen') continue;
    const feature = /^\(\s*(min|max)-width\s*:\s*([^)\s]+)\s*\)$/.exec(part);
    const range = /^\(\s*width\s*(>=|<=)\s*([^)\s]+)\s*\)$/.exec(part);
    const px = pixels((feature ?? range)?.[2] ?? '');
    if (px === null) return null;
    const side = feature ? feature[1] : range![1] === '>=' ? 'min' : 'max';
    parts.push(`(${side}-width: ${px}px)`);
  }
  return parts.join(' and ');
}

const joinMedia = (a: string, b: string) => [a, b].filter(Boolean).join(' and ');

/** Splits `text` at top-level occurrences of `separator` (outside brackets and parentheses). */
function splitTop(text: string, separator: RegExp): string[] {
  const out: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '(' || c === '[') depth++;
    else if (c === ')' || c === ']') depth--;
    else if (depth === 0 && separator.test(c)) {
      out.push(text.slice(start, i));
      start = i + 1;
    }
  }
  out.push(text.slice(start));
  return out.map((s) => s.trim()).filter(Boolean);
}

/** The number of tracks of a grid-template-columns value, or null ("none", auto-fill, auto-fit, unreadable). */
export function trackCount(value: string): number | null {
  let total = 0;
  for (const token of splitTop(value.trim(), /\s/)) {
    if (token.startsWith('[')) continue;
    const repeat = /^repeat\((.*)\)$/i.exec(token);
    if (repeat) {
      const [times, ...tracks] = splitTop(repeat[1], /,/);
      if (!/^\d+$/.test(times ?? '')) return null;
      const inner = trackCount(tracks.join(','));
      if (inner === null) return null;
      total += Number(times) * inner;
    } else if (/^(none|auto-fill|auto-fit)$/i.test(token)) return null;
    else total++;
  }
  return total > 0 ? total : null;
}

/** The compounds of a selector, split at its combinators. */
function compounds(selector: string): string[] {
  return splitTop(selector.replace(/\s*([>+~])\s*/g, ' '), /\s/);
}

/** The image count a selector's last compound gives, or null. */
function gridCount(selector: string): number | null {
  const last = compounds(selector).pop() ?? '';
  if (last.includes(':')) return null;
  const m = /\.image-grid-([1-6])$/.exec(last);
  return m ? Number(m[1]) : null;
}

/** Whether a selector picks grid pictures: an img or picture inside .image-grid. */
function picksPictures(selector: string): boolean {
  const parts = compounds(selector);
  const last = parts.pop() ?? '';
  return /^(img|picture)(?![\w-])/i.test(last) && parts.some((p) => /\.image-grid(?![\w-])/.test(p));
}

/** A rule's selectors under its parents' selectors: "&" takes the parent's place, else the child follows it. */
function nestSelectors(parents: string[], selectors: string[]): string[] {
  if (!parents.length) return selectors;
  return parents.flatMap((parent) => selectors.map((s) => (s.includes('&') ? s.replaceAll('&', parent) : `${parent} ${s}`)));
}

interface Found {
  rules: ImageGridRule[];
  aspectRatio?: number | null;
  objectFit?: ObjectFit;
}

function readRatio(value: string): number | null | undefined {
  const v = value.trim().toLowerCase();
  if (v === 'auto') return null;
  const m = /^(\d+(?:\.\d+)?)(?:\s*\/\s*(\d+(?:\.\d+)?))?$/.exec(v);
  if (!m) return undefined;
  const ratio = m[2] ? Number(m[1]) / Number(m[2]) : Number(m[1]);
  return Number.isFinite(ratio) && ratio > 0 ? ratio : undefined;
}

function readRule(rule: Rule, selectors: string[], media: string, found: Found): void {
  const counts = selectors.map(gridCount).filter((n): n is number => n !== null);
  const pictures = !media && selectors.some(picksPictures);
  for (const node of rule.nodes ?? []) {
    if (node.type === 'decl') {
      const prop = node.prop.toLowerCase();
      if (prop === 'grid-template-columns' && counts.length) {
        const columns = trackCount(node.value);
        if (columns !== null && columns <= 12) for (const count of counts) found.rules.push({ count, columns, media });
      } else if (pictures && prop === 'aspect-ratio') {
        const ratio = readRatio(node.value);
        if (ratio !== undefined) found.aspectRatio = ratio;
      } else if (pictures && prop === 'object-fit') {
        const fit = node.value.trim().toLowerCase() as ObjectFit;
        if (FITS.has(fit)) found.objectFit = fit;
      }
    } else if (node.type === 'atrule' && node.name.toLowerCase() === 'apply' && counts.length) {
      for (const utility of node.params.split(/\s+/)) {
        const m = /^(?:(sm|md|lg|xl|2xl):)?grid-cols-(\d+)$/.exec(utility);
        if (!m || Number(m[2]) < 1 || Number(m[2]) > 12) continue;
        const condition = joinMedia(media, m[1] ? `(min-width: ${BREAKPOINTS[m[1]]}px)` : '');
        for (const count of counts) found.rules.push({ count, columns: Number(m[2]), media: condition });
      }
    }
  }
}

function walk(container: Container<ChildNode>, parents: string[], media: string, found: Found): void {
  for (const node of container.nodes ?? []) {
    if (node.type === 'rule') {
      // LESS mixin calls and the like come through as rules without a block of their own.
      const selectors = nestSelectors(parents, node.selectors.map((s) => s.trim()).filter(Boolean));
      readRule(node, selectors, media, found);
      walk(node, selectors, media, found);
    } else if (node.type === 'atrule') {
      const at = node as AtRule;
      const name = at.name.toLowerCase();
      if (DESCENDED.has(name)) walk(at, parents, media, found);
      else if (name === 'media') {
        const condition = readMediaCondition(at.params);
        if (condition !== null) walk(at, parents, joinMedia(media, condition), found);
      }
    }
  }
}

function syntaxFor(path: string) {
  if (/\.scss$/i.test(path)) return scssSyntax;
  if (/\.less$/i.test(path)) return lessSyntax;
  return undefined;
}

/** The image-grid rules of the given stylesheets, in order; a stylesheet that cannot be parsed gives none.
 * Comments are nodes of their own to the parsers, so they never reach a selector or a value. */
export function readImageGridRules(stylesheets: readonly Stylesheet[], skipsSized = false): ImageGridRules {
  const rules: ImageGridRule[] = [];
  let source: string | null = null;
  let aspectRatio: number | null = null;
  let objectFit: ObjectFit = 'cover';
  for (const sheet of stylesheets) {
    if (!sheet.text.includes('image-grid')) continue;
    let root;
    try {
      const syntax = syntaxFor(sheet.path);
      root = syntax ? syntax.parse!(sheet.text, { from: sheet.path }) : postcss.parse(sheet.text, { from: sheet.path });
    } catch {
      continue;
    }
    const found: Found = { rules: [] };
    walk(root as Container<ChildNode>, [], '', found);
    if (found.rules.length && source === null) source = sheet.path;
    rules.push(...found.rules);
    if (found.aspectRatio !== undefined) aspectRatio = found.aspectRatio;
    if (found.objectFit) objectFit = found.objectFit;
  }
  if (!rules.length) return defaultImageGridRules(skipsSized);
  return { rules, aspectRatio, objectFit, source, skipsSized };
}

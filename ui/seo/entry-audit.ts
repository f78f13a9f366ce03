// The SEO audit of one entry: a fixed list of checks on its text, each passing, warning, failing or not
// applying, and a score from 40 to 100. Pure: it reads only its input.
import { plainText } from '../markdown/plain-text';

export type SeoStatus = 'pass' | 'warn' | 'fail' | 'na';

export interface SeoCheck {
  id: string;
  label: string;
  status: SeoStatus;
  detail: string;
  weight: number;
}

/** Which frontmatter keys the audit read, and the slug it checked. */
export interface SeoMapping {
  titleField: string;
  descriptionField: string;
  keywordField: string;
  slug: string;
}

export interface SeoAudit {
  /** 40 to 100. */
  score: number;
  checks: SeoCheck[];
  mapping: SeoMapping;
  /** The title that was scored (the composed page title when there is one). */
  composedTitle: string;
}

export interface SeoThresholds {
  titleMin: number;
  titleMax: number;
  descMin: number;
  descMax: number;
  minWords: number;
  densityMin: number;
  densityMax: number;
  fleschWarnBelow: number;
}

export const seoDefaults: Readonly<SeoThresholds> = Object.freeze({
  titleMin: 30, titleMax: 60, descMin: 120, descMax: 160, minWords: 300, densityMin: 1, densityMax: 2, fleschWarnBelow: 50,
});

/** What one entry's audit reads. */
export interface SeoInput {
  /** The Markdown after the frontmatter. */
  body: string;
  /** The frontmatter, with the title filled in by the caller. */
  frontmatter: Record<string, unknown>;
  slug: string;
  titleField: string;
  descriptionField?: string;
  keywordField?: string;
  thresholds?: Partial<SeoThresholds>;
  /** The entry's unresolved internal links; absent when no link index is at hand. */
  brokenInternalLinks?: number;
  /** The page title as the site composes it. */
  composedTitle?: string;
}

/** The settings the thresholds come from. */
export interface SeoSettings {
  seoTitleMin: number;
  seoTitleMax: number;
  seoDescMin: number;
  seoDescMax: number;
  seoMinWords: number;
  seoDensityMin: number;
  seoDensityMax: number;
  seoFleschWarnBelow: number;
}

/** The thresholds from the settings; a minimum given above its maximum is swapped with it. */
export function seoThresholds(s: SeoSettings): SeoThresholds {
  const [titleMin, titleMax] = ordered(s.seoTitleMin, s.seoTitleMax);
  const [descMin, descMax] = ordered(s.seoDescMin, s.seoDescMax);
  const [densityMin, densityMax] = ordered(s.seoDensityMin, s.seoDensityMax);
  return { titleMin, titleMax, descMin, descMax, minWords: s.seoMinWords, densityMin, densityMax, fleschWarnBelow: s.seoFleschWarnBelow };
}

const ordered = (a: number, b: number): [number, number] => (a > b ? [b, a] : [a, b]);

/** How the site builds a page title around an entry's title. */
export interface TitleParts {
  template?: string;
  prefix?: string;
  suffix?: string;
}

/** The page title the site shows for `title`: the template with "%s" filled, else prefix + title + suffix. */
export function composeTitle(title: string, parts: TitleParts): string {
  const clean = title.trim();
  if (clean === '') return '';
  const template = parts.template ?? '';
  if (template.includes('%s')) return template.split('%s').join(clean);
  if (parts.prefix || parts.suffix) return `${parts.prefix ?? ''}${clean}${parts.suffix ?? ''}`;
  return clean;
}

// ---- text helpers ----

/** Fenced blocks and inline code replaced by a space. */
export function withoutCode(text: string): string {
  return text.replace(/(```|~~~)[\s\S]*?\1/g, ' ').replace(/`[^`\n]*`/g, ' ');
}

/** A frontmatter value as text: strings trimmed and unquoted, numbers as written, anything else empty. */
export function frontmatterText(value: unknown): string {
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value !== 'string') return '';
  let text = value.trim();
  if (text.length >= 2 && (text[0] === '"' || text[0] === "'") && text[text.length - 1] === text[0]) text = text.slice(1, -1).trim();
  return text;
}

const usableKeyword = (k: string) => k !== '' && !['true', 'false', 'null', 'undefined'].includes(k.toLowerCase());

interface BodyHeading { level: number; text: string }

function bodyHeadings(body: string): BodyHeading[] {
  const out: BodyHeading[] = [];
  let fenced = false;
  for (const line of body.split('\n')) {
    if (/^(```|~~~)/.test(line)) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    const m = /^(#{1,6})\s+(\S.*)$/.exec(line.replace(/\r$/, ''));
    if (!m) continue;
    const raw = m[2].replace(/(^|\s)#+\s*$/, '').trim();
    out.push({ level: m[1].length, text: plainText(raw) });
  }
  return out;
}

const MODULE_LINE = /^\s*(import\s.*|export\s+(const|let|var|function|default|async|class)\b.*)$/;

function firstParagraph(body: string): string {
  const kept = withoutCode(body).split('\n').filter((line) => !MODULE_LINE.test(line)).join('\n');
  for (const block of kept.split(/\n[ \t]*\n/)) {
    const t = block.trim();
    if (t === '' || /^#{1,6}(\s|$)/.test(t)) continue;
    if (['![', '[!', '>', '---', '|', '<'].some((p) => t.startsWith(p))) continue;
    return t;
  }
  return '';
}

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** Whether the keyword is in the text, as a phrase or as whole words in any order (ignoring case). */
export function keywordFound(keyword: string, text: string): boolean {
  const k = keyword.trim();
  if (k === '') return false;
  if (text.toLowerCase().includes(k.toLowerCase())) return true;
  return k.split(/\s+/).every((word) =>
    new RegExp(`(^|[^\\p{L}\\p{N}_])${escapeRegExp(word)}($|[^\\p{L}\\p{N}_])`, 'iu').test(text));
}

export function keywordSlug(keyword: string): string {
  return keyword.toLowerCase().replace(/['‘’‚]/g, '').replace(/[^a-z0-9]+/g, '-').replace(/-+/g, '-').replace(/^-|-$/g, '');
}

export function normaliseWord(word: string): string {
  return word.replace(/['‘’‚]/g, '').toLowerCase()
    .replace(/^\*+|\*+$/g, '')
    .replace(/^__?/, '').replace(/__?$/, '')
    .replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, '');
}

export function syllables(word: string): number {
  const letters = word.toLowerCase().replace(/[^a-z]/g, '');
  if (letters === '') return 0;
  let count = (letters.match(/[aeiouy]+/g) ?? []).length;
  if (letters.endsWith('e') && count > 1) count -= 1;
  return Math.max(count, 1);
}

const wordsOf = (text: string) => text.split(/\s+/).filter(Boolean);

/** One image of the body: where it points, its alt text, whether it is on another site. */
export interface BodyImage { path: string; alt: string; external: boolean }

const SIZE = /^\d{1,5}(x\d{1,5})?$/;

/** A text without a trailing size ("300", "300x200", or one after the last "|"). */
export function withoutSize(text: string): string {
  if (SIZE.test(text.trim())) return '';
  const bar = text.lastIndexOf('|');
  if (bar >= 0 && SIZE.test(text.slice(bar + 1).trim())) return text.slice(0, bar);
  return text;
}

const IMAGE_EXT = /\.(png|jpe?g|gif|webp|svg|avif|bmp)$/i;
const isExternal = (path: string) => /^(https?:)?\/\//i.test(path);

export function bodyImages(body: string): BodyImage[] {
  const text = withoutCode(body);
  const found: { at: number; image: BodyImage }[] = [];
  for (const m of text.matchAll(/!\[\[([^\]]+)\]\]/g)) {
    const [target, ...alt] = withoutSize(m[1]).split('|');
    if (IMAGE_EXT.test(target.trim())) found.push({ at: m.index, image: { path: target.trim(), alt: alt.join('|').trim(), external: false } });
  }
  for (const m of text.matchAll(/!\[([^\]]*)\]\(([^)]*)\)/g)) {
    const path = m[2].split(/\s+"/)[0].trim();
    found.push({ at: m.index, image: { path, alt: withoutSize(m[1]).trim(), external: isExternal(path) } });
  }
  for (const m of text.matchAll(/<img\b[^>]*>/gi)) {
    const tag = m[0];
    const alt = /\balt\s*=\s*(?:"([^"]*)"|'([^']*)'|\{([^}]*)\})/i.exec(tag);
    const src = /\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)')/i.exec(tag);
    const path = (src?.[1] ?? src?.[2] ?? '').trim();
    found.push({ at: m.index, image: { path, alt: (alt?.[1] ?? alt?.[2] ?? alt?.[3] ?? '').trim(), external: isExternal(path) } });
  }
  return found.sort((a, b) => a.at - b.at).map((f) => f.image);
}

/** Whether an image's file name says nothing about it (camera, screenshot, pasted or hashed names). */
export function genericImageName(name: string): boolean {
  const n = name.toLowerCase();
  return n.includes(' ') || n.includes('%20') || n.startsWith('img_') ||
    /^(image|photo)([-_ ]?\d+)?\.[a-z0-9]+$/.test(n) ||
    n.includes('pasted') || n.includes('untitled') ||
    /^screenshot[\s\d_-]*\.(png|jpe?g|gif|webp)$/.test(n) ||
    n.startsWith('screen shot') || n.startsWith('screenshot') ||
    /^[0-9a-f]{8,}([._-]|$)/.test(n) || /^[0-9a-f]{20,}\./.test(n);
}

const ARCHIVED = /^https?:\/\/(web\.archive\.org\/web\/|archive\.(ph|today|is|li|md|vn)\/|(www\.)?webcitation\.org\/)/i;

function nakedLinks(body: string): number {
  const text = withoutCode(body)
    .replace(/!?\[[^\]]*\]\([^)]*\)/g, ' ')
    .replace(/<https?:\/\/[^>\s]*>/gi, ' ')
    .replace(/^ {0,3}\[[^\]]+\]:[ \t]*\S+.*$/gm, ' ')
    .replace(/\b(href|src)\s*=\s*("[^"]*"|'[^']*')/gi, ' ');
  return [...text.matchAll(/https?:\/\/[^\s)\]>]+/g)].filter((m) => !ARCHIVED.test(m[0])).length;
}

function readingText(body: string): string {
  return withoutCode(body)
    .replace(/!?\[\[([^\]|]+)(?:\|([^\]]*))?\]\]/g, (_, target: string, alias?: string) => alias || target)
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/^#{1,6}[ \t]+/gm, '')
    .replace(/[*_>#|]/g, ' ');
}

// ---- the checks ----

const LABELS: Record<string, [string, number]> = {
  'title': ['Title', 10],
  'description': ['Meta description', 5],
  'keyword-title': ['Keyword in title', 3],
  'keyword-description': ['Keyword in description', 3],
  'keyword-intro': ['Keyword in first heading or paragraph', 3],
  'keyword-slug': ['Keyword in slug', 1],
  'keyword-density': ['Keyword density', 3],
  'content-length': ['Content length', 3],
  'heading-hierarchy': ['Heading hierarchy', 3],
  'alt-text': ['Image alt text', 5],
  'image-filenames': ['Image filenames', 1],
  'naked-links': ['Naked links', 1],
  'internal-links': ['Internal links resolve', 10],
  'reading-level': ['Reading level', 3],
};

function check(id: string, status: SeoStatus, detail: string): SeoCheck {
  const [label, weight] = LABELS[id];
  return { id, label, status, detail, weight: id === 'keyword-slug' && status === 'na' ? 3 : weight };
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);
const andMore = (items: string[]) => `${items.slice(0, 3).join(', ')}${items.length > 3 ? ', and more' : ''}`;

function titleCheck(titleText: string, scored: string, field: string, t: SeoThresholds): SeoCheck {
  if (titleText === '') return check('title', 'fail', `No ${field} field found. Add a title of ${t.titleMin} to ${t.titleMax} characters.`);
  const as = scored !== titleText ? ` (as "${scored}")` : '';
  const n = scored.length;
  if (n < t.titleMin) return check('title', 'warn', `Title too short: ${n} characters${as}. Aim for ${t.titleMin} to ${t.titleMax}.`);
  if (n > t.titleMax) return check('title', 'warn', `Title too long: ${n} characters${as}. Aim for ${t.titleMin} to ${t.titleMax}.`);
  return check('title', 'pass', `Good title length: ${n} characters${as}.`);
}

function descriptionCheck(text: string, field: string, t: SeoThresholds): SeoCheck {
  if (field === '') return check('description', 'na', 'No description field configured. Map one in Settings → Content if this theme has one.');
  if (text === '') return check('description', 'fail', `No ${field} field found. Add a description of ${t.descMin} to ${t.descMax} characters.`);
  const n = text.length;
  if (n < t.descMin) return check('description', 'warn', `Description too short: ${n} characters. Aim for ${t.descMin} to ${t.descMax}.`);
  if (n > t.descMax) return check('description', 'warn', `Description too long: ${n} characters. Aim for ${t.descMin} to ${t.descMax}.`);
  return check('description', 'pass', `Good description length: ${n} characters.`);
}

function keywordChecks(keyword: string, keywordField: string, titleText: string, description: string, body: string,
  headings: BodyHeading[], slug: string, t: SeoThresholds): SeoCheck[] {
  if (!usableKeyword(keyword)) {
    const why = keywordField ? `No ${keywordField} defined in frontmatter.` : 'No keyword field configured.';
    return ['keyword-title', 'keyword-description', 'keyword-intro', 'keyword-slug', 'keyword-density'].map((id) => check(id, 'na', why));
  }
  const q = `"${keyword}"`;
  const out: SeoCheck[] = [];
  out.push(titleText === ''
    ? check('keyword-title', 'na', 'No title to check against.')
    : keywordFound(keyword, titleText)
      ? check('keyword-title', 'pass', `${q} found in title.`)
      : check('keyword-title', 'warn', `${q} not found in title. Include your target keyword in the title.`));
  out.push(description === ''
    ? check('keyword-description', 'na', 'No description to check against.')
    : keywordFound(keyword, description)
      ? check('keyword-description', 'pass', `${q} found in description.`)
      : check('keyword-description', 'warn', `${q} not found in description. Include your target keyword in the description.`));
  const early = keywordFound(keyword, headings[0]?.text ?? '') || keywordFound(keyword, firstParagraph(body));
  out.push(early
    ? check('keyword-intro', 'pass', `${q} appears early in the content.`)
    : check('keyword-intro', 'warn', `${q} not found in the first heading or opening paragraph. Work it in early.`));
  const kSlug = keywordSlug(keyword);
  out.push(kSlug !== '' && slug.toLowerCase().includes(kSlug)
    ? check('keyword-slug', 'pass', `${q} found in slug.`)
    : check('keyword-slug', 'warn', `${q} not found in slug "${slug}". Include your target keyword in the file name.`));
  out.push(densityCheck(keyword, titleText, body, t));
  return out;
}

function densityCheck(keyword: string, titleText: string, body: string, t: SeoThresholds): SeoCheck {
  const tokens = wordsOf(`${titleText ? `${titleText} ` : ''}${withoutCode(body)}`.toLowerCase());
  const words = wordsOf(keyword.toLowerCase()).map(normaliseWord).filter(Boolean);
  const normalised = tokens.map(normaliseWord);
  const total = normalised.filter(Boolean).length;
  if (words.length === 0 || total === 0) return check('keyword-density', 'na', 'Not enough content for keyword density analysis.');
  let hits = 0;
  for (let i = 0; i + words.length <= normalised.length; i++) {
    if (words.every((w, j) => normalised[i + j] === w)) hits += 1;
  }
  const density = (hits / total) * 100;
  const shown = density.toFixed(1);
  if (density < t.densityMin) {
    return check('keyword-density', 'warn', `Density too low: ${shown}% (${hits} of ${total} words). Aim for ${t.densityMin}% to ${t.densityMax}%.`);
  }
  if (density > t.densityMax) {
    return check('keyword-density', 'warn', `Density too high: ${shown}%. Aim for ${t.densityMin}% to ${t.densityMax}% to avoid keyword stuffing.`);
  }
  return check('keyword-density', 'pass', `Good keyword density: ${shown}%.`);
}

function headingCheck(headings: BodyHeading[], titleText: string): SeoCheck {
  if (headings.length === 0) return check('heading-hierarchy', 'pass', 'No headings in this note; nothing to flag.');
  const problems: string[] = [];
  const h1 = headings.filter((h) => h.level === 1).length;
  if (h1 > 1) problems.push(`${h1} H1 headings found; use exactly one.`);
  if (h1 === 0 && titleText === '') problems.push('No H1 heading and no title field; add one or the other.');
  let previous: number | null = null;
  for (const h of headings) {
    if (previous !== null && h.level > previous + 1) problems.push(`"${h.text}" (H${h.level}) skips a level after H${previous}.`);
    if (previous !== null && h.level === 1 && previous > 1) problems.push(`"${h.text}" (H1) appears after H${previous}; H1 should come first.`);
    previous = h.level;
  }
  return problems.length > 0
    ? check('heading-hierarchy', 'warn', problems.join(' '))
    : check('heading-hierarchy', 'pass', 'Heading structure is correct.');
}

function altCheck(images: BodyImage[]): SeoCheck {
  if (images.length === 0) return check('alt-text', 'na', 'No images in this note.');
  const missing = images.filter((i) => i.alt === '').map((i) => i.path);
  const total = images.length;
  if (missing.length > 0) {
    return check('alt-text', 'fail', `${missing.length} of ${total} ${plural(total, 'image', 'images')} missing alt text: ${andMore(missing)}.`);
  }
  return check('alt-text', 'pass', `All ${total} ${plural(total, 'image has', 'images have')} alt text.`);
}

function fileNameCheck(images: BodyImage[]): SeoCheck {
  const local = images.filter((i) => !i.external);
  if (local.length === 0) return check('image-filenames', 'na', 'No local images in this note.');
  const generic = local.map((i) => i.path.split('/').pop() ?? '').filter(genericImageName);
  if (generic.length > 0) {
    return check('image-filenames', 'warn',
      `Generic or messy ${plural(generic.length, 'filename', 'filenames')}: ${andMore(generic)}. Use descriptive kebab-case names.`);
  }
  return check('image-filenames', 'pass', 'All image filenames look descriptive.');
}

function internalLinksCheck(broken: number | undefined): SeoCheck {
  if (broken === undefined) return check('internal-links', 'na', 'Requires a vault-wide link index; not checked yet.');
  if (broken === 0) return check('internal-links', 'pass', 'All internal links resolve.');
  if (broken === 1) return check('internal-links', 'warn', '1 unresolved internal link. Fix or remove it so readers are not sent nowhere.');
  return check('internal-links', 'fail', `${broken} unresolved internal links. Fix or remove them so readers are not sent nowhere.`);
}

function readingCheck(body: string, t: SeoThresholds): SeoCheck {
  const text = readingText(body);
  const sentences = text.split(/[.!?]+/).filter((s) => s.trim() !== '').length;
  const words = wordsOf(text).filter((w) => /[A-Za-z]/.test(w));
  if (sentences === 0 || words.length < 10) return check('reading-level', 'na', 'Not enough prose for reading level analysis.');
  const syl = words.reduce((sum, w) => sum + syllables(w), 0);
  const ease = 206.835 - 1.015 * (words.length / sentences) - 84.6 * (syl / words.length);
  const shown = Math.round(ease);
  return ease < t.fleschWarnBelow
    ? check('reading-level', 'warn', `Flesch reading ease ${shown} (difficult). Shorten sentences and prefer simpler words.`)
    : check('reading-level', 'pass', `Flesch reading ease ${shown} (readable).`);
}

/** 40 plus 60 times the share of the applicable weight earned (a warning earns half). */
export function scoreOf(checks: readonly SeoCheck[]): number {
  let total = 0;
  let earned = 0;
  for (const c of checks) {
    if (c.status === 'na') continue;
    total += c.weight;
    if (c.status === 'pass') earned += c.weight;
    else if (c.status === 'warn') earned += c.weight / 2;
  }
  return Math.round(40 + 60 * (total === 0 ? 1 : earned / total));
}

/** The audit of one entry. */
export function auditEntry(input: SeoInput): SeoAudit {
  const t: SeoThresholds = { ...seoDefaults, ...input.thresholds };
  const fm = input.frontmatter ?? {};
  const descriptionField = input.descriptionField ?? '';
  const keywordField = input.keywordField ?? '';
  const titleText = frontmatterText(fm[input.titleField]);
  const composed = (input.composedTitle ?? '').trim();
  const scored = titleText !== '' && composed !== '' ? composed : titleText;
  const description = descriptionField ? frontmatterText(fm[descriptionField]) : '';
  const keyword = keywordField ? frontmatterText(fm[keywordField]) : '';
  const headings = bodyHeadings(input.body);
  const images = bodyImages(input.body);
  const wordCount = wordsOf(withoutCode(input.body)).length;
  const checks = [
    titleCheck(titleText, scored, input.titleField, t),
    descriptionCheck(description, descriptionField, t),
    ...keywordChecks(keyword, keywordField, titleText, description, input.body, headings, input.slug, t),
    wordCount >= t.minWords
      ? check('content-length', 'pass', `Good content length: ${wordCount} words.`)
      : check('content-length', 'warn', `Content too short: ${wordCount} words. Aim for at least ${t.minWords}.`),
    headingCheck(headings, titleText),
    altCheck(images),
    fileNameCheck(images),
    nakedLinkCheck(input.body),
    internalLinksCheck(input.brokenInternalLinks),
    readingCheck(input.body, t),
  ];
  return {
    score: scoreOf(checks),
    checks,
    mapping: { titleField: input.titleField, descriptionField, keywordField, slug: input.slug },
    composedTitle: scored,
  };
}

function nakedLinkCheck(body: string): SeoCheck {
  const n = nakedLinks(body);
  return n > 0
    ? check('naked-links', 'warn', `${n} bare ${plural(n, 'URL', 'URLs')} found. Convert to [link text](url) format.`)
    : check('naked-links', 'pass', 'No naked links found.');
}

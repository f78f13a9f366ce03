// The syntax features whose rendering depends on the site, and what tells that a package, a name or a
// piece of code renders one.

/** The ten syntax features whose rendering follows the site's Markdown dialect. */
export type DialectFeature =
  | 'callouts'
  | 'highlights'
  | 'comments'
  | 'wikilinks'
  | 'embeds'
  | 'imageGrids'
  | 'math'
  | 'directives'
  | 'mermaid'
  | 'headingIds';

/** The features in the order they are shown, with their names and sample syntax. */
export const FEATURES: readonly { key: DialectFeature; name: string; syntax: string }[] = [
  { key: 'callouts', name: 'Callouts', syntax: '> [!note]' },
  { key: 'highlights', name: 'Highlights', syntax: '==text==' },
  { key: 'comments', name: 'Comments', syntax: '%%text%%' },
  { key: 'wikilinks', name: 'Wikilinks', syntax: '[[page]]' },
  { key: 'embeds', name: 'Embeds', syntax: '![[file]]' },
  { key: 'imageGrids', name: 'Image grids', syntax: '![a](a.jpg) ![b](b.jpg)' },
  { key: 'math', name: 'Math', syntax: '$x^2$' },
  { key: 'directives', name: 'Admonitions', syntax: ':::note' },
  { key: 'mermaid', name: 'Mermaid diagrams', syntax: '```mermaid' },
  { key: 'headingIds', name: 'Heading ids', syntax: '## Title {#id}' },
];

export const FEATURE_KEYS: readonly DialectFeature[] = FEATURES.map((f) => f.key);

const table = (names: string[], features: DialectFeature[]) => names.map((name) => [name, features] as const);

/** Packages whose rendering is known; an empty list means none of the features (and no guess by name). */
export const PACKAGE_FEATURES: ReadonlyMap<string, readonly DialectFeature[]> = new Map([
  ...table(['remark-math', 'rehype-katex', 'rehype-mathjax'], ['math']),
  ...table(['remark-directive', 'remark-block-containers'], ['directives']),
  ...table([
    'remark-github-blockquote-alert', 'remark-github-alerts', 'remark-github-beta-blockquote-admonitions', '@r4ai/remark-callout',
    'remark-callout', 'remark-callouts', 'rehype-callouts', 'remark-obsidian-callout',
  ], ['callouts']),
  ...table(['remark-obsidian'], ['callouts', 'wikilinks', 'embeds', 'highlights', 'comments']),
  ...table(['remark-wiki-link', 'remark-wiki-link-plus'], ['wikilinks']),
  ...table(['@portaljs/remark-wiki-link', '@flowershow/remark-wiki-link'], ['wikilinks', 'embeds']),
  ...table(['remark-flexible-markers', 'remark-mark-highlight', 'remark-highlight-mark'], ['highlights']),
  ...table(['rehype-mermaid', 'rehype-mermaidjs', 'remark-mermaidjs', 'astro-mermaid'], ['mermaid']),
  ...table(['remark-heading-id', 'remark-custom-heading-id'], ['headingIds']),
  ...table([
    'rehype-highlight', 'rehype-highlight-code-lines', 'rehype-prism', 'rehype-prism-plus', 'remark-prism', 'rehype-pretty-code',
    '@shikijs/rehype', 'rehype-shiki', 'remark-shiki', 'rehype-starry-night', 'rehype-expressive-code', 'remark-comment',
    '@astrojs/markdown-satteri', '@astrojs/markdown-remark',
  ], []),
]);

/** Integrations that render features, with the text that says so. */
export const INTEGRATION_FEATURES: ReadonlyMap<string, { features: readonly DialectFeature[]; label: string }> = new Map([
  ['@astrojs/starlight', { features: ['directives'], label: 'Starlight asides' }],
  ['astro-mermaid', { features: ['mermaid'], label: 'astro-mermaid' }],
]);

/** The processor's own feature switches and the feature each turns on. */
export const PROCESSOR_FEATURES: Readonly<Record<string, DialectFeature>> = {
  math: 'math',
  wikilinks: 'wikilinks',
  headingAttributes: 'headingIds',
};

/** A name split into lower-case words: extension removed, camelCase split, anything else a separator. */
export function nameWords(name: string): string[] {
  const base = name.replace(/\.[A-Za-z0-9]+$/, '');
  return base
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/([A-Z]+)([A-Z][a-z])/g, '$1 $2')
    .split(/[^A-Za-z0-9]+/)
    .filter((w) => w !== '')
    .map((w) => w.toLowerCase());
}

const any = (words: Set<string>, list: string[]) => list.some((w) => words.has(w));

const NAME_RULES: [DialectFeature, (w: Set<string>) => boolean][] = [
  ['callouts', (w) => any(w, ['callout', 'callouts', 'alert', 'alerts'])],
  ['highlights', (w) => any(w, ['mark', 'marks', 'marker', 'markers'])
    || (any(w, ['highlight', 'highlights']) && !any(w, ['code', 'syntax', 'line', 'lines', 'shiki', 'prism', 'hljs', 'starry']))],
  ['wikilinks', (w) => any(w, ['wiki', 'wikilink', 'wikilinks', 'internallink', 'internallinks']) || (w.has('internal') && w.has('links'))],
  ['embeds', (w) => any(w, ['embed', 'embeds', 'embedded'])],
  ['imageGrids', (w) => (any(w, ['image', 'images']) && any(w, ['grid', 'grids', 'gallery', 'galleries'])) || any(w, ['imagegrid', 'imagegrids'])],
  ['math', (w) => any(w, ['math', 'katex', 'mathjax'])],
  ['directives', (w) => any(w, ['directive', 'directives', 'admonition', 'admonitions', 'aside', 'asides'])],
  ['mermaid', (w) => w.has('mermaid')],
  ['headingIds', (w) => w.has('heading') && any(w, ['id', 'ids', 'attribute', 'attributes'])],
];

/** The features a plugin's or package's name suggests. */
export function nameFeatures(name: string): DialectFeature[] {
  const words = new Set(nameWords(name));
  return NAME_RULES.filter(([, rule]) => rule(words)).map(([feature]) => feature);
}

/** Whether a name says it deals with comments (comment, comments, obsidian or ofm). */
export function commentsByName(name: string): boolean {
  return nameWords(name).some((w) => ['comment', 'comments', 'obsidian', 'ofm'].includes(w));
}

const CODE_PATTERNS: [DialectFeature, RegExp][] = [
  ['comments', /%%/],
  ['highlights', /[/|(]==|(['"`])==\1|\btagName\s*:\s*(['"`])mark\2|(['"`])mark\3\s*[,)]/],
  ['callouts', /\\\[\\?!|['"`]\[!/],
  ['wikilinks', /\\\[\\\[|['"`]\[\[/],
  ['embeds', /!\\\[\\\[|['"`]!\[\[/],
  ['imageGrids', /['"`]image-grid/],
  ['math', /inlineMath|displayMath|katex|mathjax/i],
  ['directives', /containerDirective|leafDirective|textDirective/],
  ['mermaid', /mermaid/i],
  ['headingIds', /\\\{#|\bheadingIds?\b/],
];

/** The features a module's source (comments blanked) shows signs of handling. */
export function codeFeatures(code: string): DialectFeature[] {
  return CODE_PATTERNS.filter(([, pattern]) => pattern.test(code)).map(([feature]) => feature);
}

/** Whether code sets a language of "mermaid" or a class "mermaid": what makes a mention count. */
export function drawsMermaid(code: string): boolean {
  return /\b(?:lang|language)\s*(?:===?|:)\s*['"`]mermaid['"`]|['"`]mermaid['"`]\s*===?\s*[\w$.?]*\b(?:lang|language)\b/.test(code)
    || /\bclass(?:Name|List)?\b[^;\n]{0,60}?['"`](?:[^'"`\n]*\s)?mermaid(?:\s[^'"`\n]*)?['"`]/.test(code);
}

// Content types learned from the site: what project learning reports (collections, routes, the content
// configuration's text) together with the notes give one type per collection, with its folder, patterns,
// field roles, draft rules, address rules and new-entry hints.
import { declaredCollections } from '../config/collections';
import { globMatches } from '../config/globs';
import { readObjectLiteral, readStringLiteral, readArrayLiteral } from '../config/literals';
import { isDocsSchema, schemaExpression, schemaObjectFields } from '../config/schema-object';
import { STARLIGHT_DOC_FIELDS } from '../schemas';
import { IMAGE_FIELDS, type ContentType, type TypedNote } from './content-type';
import { fileSlug, patternAdmits } from './entries';
import { bestAltField } from './images';
import { slugForTitle } from './new-entry';

/** One route the site's pages give a collection. */
export interface LearnedRoute {
  collection: string;
  urlPrefix: string;
  keepsFolders?: boolean;
  slugField?: string | null;
  localeField?: string | null;
  localePrefixed?: boolean;
  droppedPrefix?: string | null;
  notPagePrefixes?: string[];
  indexName?: string | null;
}

/** One collection as project learning counted it. */
export interface LearnedCollection {
  name: string;
  folderNotes?: number;
  fileNotes?: number;
  mdxCount?: number;
  mdCount?: number;
}

/** The report fields learning reads; a field the report lacks counts as empty. */
export interface LearnReport {
  contentConfigSource?: string | null;
  astroConfigSource?: string | null;
  astroConfigPath?: string | null;
  /** The module the documentation theme's sidebar is imported from: its exported name, path and text. */
  sidebarModule?: { name: string; path: string; source: string } | null;
  routes?: LearnedRoute[];
  collections?: LearnedCollection[];
  defaultLocale?: string | null;
  prefixDefaultLocale?: boolean;
  hasMdx?: boolean;
  themeFamily?: string | null;
  entryRoutePrefixes?: string[];
  astroPageCount?: number;
}

export interface LearnedTypes {
  types: ContentType[];
  defaultTypeId: string | null;
  hasMdx: boolean;
  themeFamily: string;
  learned: true;
}

/** What a collection's declaration says. */
export interface SourceFacts {
  name: string;
  keys: string[];
  complete: boolean;
  fieldValues: Record<string, string>;
  allowsMdx: boolean;
  base: string | null;
  customId: boolean;
  starlightDocs: boolean;
  patterns: string[];
  loader: string | null;
}

const TITLE = ['title', 'name', 'headline', 'heading', 'subject', 'pageTitle', 'pagename'];
const DATE = ['pubDatetime', 'publishDate', 'published', 'pubDate', 'date', 'publishedAt', 'datePublished', 'postDate', 'created', 'createdAt', 'startDate', 'dateStart'];
const MODIFIED = ['lastModified', 'modDatetime', 'updatedDate', 'updated', 'lastUpdated', 'modified'];
const ORDER = ['order', 'sidebarOrder', 'sortOrder', 'weight'];
const CATEGORY = ['category', 'group', 'section'];
const DESCRIPTION = ['description', 'summary', 'excerpt', 'subtitle', 'abstract', 'desc', 'metaDescription'];
const TAGS = ['tags', 'tag', 'keywords', 'categories', 'category'];
const DRAFT = ['draft', 'isDraft', 'is_draft', 'published'];
const DEFAULT_COLLECTIONS = ['posts', 'post', 'blog', 'articles', 'article', 'news', 'notes', 'note', 'writing'];
const NEVER_NEW = ['slug', 'id', 'uid', 'uuid', 'abbrlink', 'permalink'];
const STATUS_KEYS = ['status', 'state', 'publish_status', 'publishstatus', 'publication_status', 'publicationstatus'];
const DRAFT_WORDS = ['draft', 'drafts', 'unpublished', 'wip'];
const PUBLISHED_WORDS = ['published', 'publish', 'public', 'live'];
const DATA_EXT = /\.(json|ya?ml|toml)\b/i;
const NOTE_EXT = /\b(md|mdx|markdown)\b/i;

function findKey(keys: readonly string[], names: readonly string[]): string {
  for (const name of names) {
    const key = keys.find((k) => k.toLowerCase() === name.toLowerCase());
    if (key) return key;
  }
  return '';
}

function variableText(source: string, name: string): string | null {
  const match = new RegExp(`\\b(?:const|let|var)\\s+${name.replace(/\$/g, '\\$')}\\s*=\\s*`).exec(source);
  if (!match) return null;
  return readStringLiteral(source.slice(match.index + match[0].length));
}

/** The facts of every declared collection with notes (data loaders and data-only globs left out). */
export function sourceFacts(source: string): SourceFacts[] {
  const facts: SourceFacts[] = [];
  for (const collection of declaredCollections(source)) {
    const body = collection.body;
    if (/\bfile\s*\(/.test(body) || /\btype\s*:\s*['"]data['"]/.test(body) || /\bi18nLoader\s*\(/.test(body)) continue;
    const glob = /\bglob\s*\(\s*(\{[\s\S]*\})\s*\)/.exec(body);
    let patterns: string[] = [];
    let base: string | null = null;
    let loader: string | null = null;
    if (glob) {
      loader = 'glob';
      const options = readObjectLiteral(glob[1]);
      const pattern = options?.get('pattern');
      if (pattern) {
        const single = readStringLiteral(pattern);
        patterns = single !== null ? [single] : (readArrayLiteral(pattern) ?? []).map((p) => readStringLiteral(p)).filter((p): p is string => p !== null);
      }
      const rawBase = options?.get('base');
      if (rawBase) {
        const literal = readStringLiteral(rawBase.replace(/^`([^`]*)`$/, (_, t: string) => JSON.stringify(t.replace(/\$\{(\w+)\}/g, (whole, v: string) => variableText(source, v) ?? whole))));
        base = literal ?? (/^\w+$/.test(rawBase.trim()) ? variableText(source, rawBase.trim()) : null);
      }
      const positive = patterns.filter((p) => !p.startsWith('!'));
      if (positive.length > 0 && positive.every((p) => DATA_EXT.test(p)) && !positive.some((p) => NOTE_EXT.test(p))) continue;
    } else {
      const named = /\bloader\s*:\s*([A-Za-z_$][\w$]*)/.exec(body);
      if (named) loader = named[1];
      else if (/\bloader\s*:\s*(?:async\s*)?(?:\(|function)/.test(body)) loader = 'inline';
    }
    const read = schemaObjectFields(body, source);
    const keys = read.properties.map((p) => p.name).filter((k) => k !== 'loader' && k !== 'schema');
    facts.push({
      name: collection.name,
      keys,
      complete: read.complete,
      fieldValues: Object.fromEntries(read.properties.map((p) => [p.name, p.value])),
      allowsMdx: /mdx/i.test(body),
      base,
      customId: /\bgenerateId\b/.test(body),
      starlightDocs: isDocsSchema(schemaExpression(body, source) ?? ''),
      patterns,
      loader,
    });
  }
  return facts;
}

function trimSlashes(path: string): string {
  return path.replace(/\\/g, '/').replace(/^\.\//, '').replace(/^\/+|\/+$/g, '');
}

function routeFor(name: string, routes: readonly LearnedRoute[]): LearnedRoute | null {
  const own = routes.filter((r) => r.collection.toLowerCase() === name.toLowerCase());
  if (own.length === 0) return null;
  const lastSegment = (r: LearnedRoute) => trimSlashes(r.urlPrefix).split('/').pop()?.toLowerCase() ?? '';
  return [...own].sort((a, b) => {
    if (trimSlashes(a.urlPrefix) === trimSlashes(b.urlPrefix) && !!a.localePrefixed !== !!b.localePrefixed) return a.localePrefixed ? 1 : -1;
    if (name.toLowerCase() !== 'pages') {
      const na = lastSegment(a) === name.toLowerCase() ? 0 : 1;
      const nb = lastSegment(b) === name.toLowerCase() ? 0 : 1;
      if (na !== nb) return na - nb;
    }
    return trimSlashes(a.urlPrefix).length - trimSlashes(b.urlPrefix).length;
  })[0];
}

function keysByFrequency(notes: readonly TypedNote[]): string[] {
  const counts = new Map<string, number>();
  for (const note of notes.slice(0, 40)) for (const key of Object.keys(note.frontmatter ?? {})) counts.set(key, (counts.get(key) ?? 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1]).map(([key]) => key);
}

const isDateText = (value: unknown) => value instanceof Date || (typeof value === 'string' && /^\d{4}-\d{1,2}-\d{1,2}/.test(value.trim()));
const modifiedLike = (key: string) => MODIFIED.some((m) => m.toLowerCase() === key.toLowerCase()) || /updat|modif|end/i.test(key);

function values(notes: readonly TypedNote[], key: string): unknown[] {
  return notes.map((n) => n.frontmatter?.[key]).filter((v) => v !== undefined && v !== null && v !== '');
}

const LOCALE_NAME = /^[a-z]{2}(-[a-zA-Z]{2})?$/;

/** The locale rules of a collection from its routes and the first-level folders of its entries: routes that
 * put a locale in front of the address make every locale-named first-level folder a locale; a route that
 * drops a locale-named first-level folder from the address makes it the only locale and the default. */
export function learnedLocales(
  entries: readonly TypedNote[], folder: string, routes: readonly LearnedRoute[], report: LearnReport,
): Pick<ContentType, 'localeFolders' | 'defaultLocale' | 'prefixDefaultLocale'> {
  const below = (relPath: string) => (folder === '' ? relPath : relPath.slice(folder.length + 1)).split('/');
  const firstLevel = [...new Set(entries.map((n) => below(n.relPath)).filter((parts) => parts.length > 1).map((parts) => parts[0]))];
  const locales = firstLevel.filter((name) => LOCALE_NAME.test(name));
  if (locales.length > 0 && routes.some((r) => r.localePrefixed)) {
    const unprefixed = entries.some((n) => {
      const parts = below(n.relPath);
      return parts.length === 1 || !locales.includes(parts[0]);
    });
    const reported = locales.find((l) => l.toLowerCase() === (report.defaultLocale ?? '').toLowerCase());
    const defaultLocale = reported ?? (locales.length === 1 ? locales[0] : report.defaultLocale ?? undefined);
    return { localeFolders: locales, defaultLocale, prefixDefaultLocale: report.prefixDefaultLocale ?? !unprefixed };
  }
  const dropped = routes.map((r) => trimSlashes(r.droppedPrefix ?? '')).find((p) => p !== '' && !p.includes('/') && locales.includes(p));
  if (dropped) return { localeFolders: [dropped], defaultLocale: dropped, prefixDefaultLocale: false };
  return {};
}

/** The types learned from a report and the notes index; `contentRoot` is the content root relative to the
 * project ("src/content" when unknown). */
export function learnContentTypes(report: LearnReport, notes: readonly TypedNote[], contentRoot = 'src/content'): LearnedTypes {
  const root = trimSlashes(contentRoot);
  const routes = report.routes ?? [];
  const facts = report.contentConfigSource ? sourceFacts(report.contentConfigSource) : [];
  const counted = new Map((report.collections ?? []).map((c) => [c.name.toLowerCase(), c]));
  const lastRootSegment = root.split('/').pop() ?? '';
  const inPages = root === 'src/pages' || root.startsWith('src/pages/');

  interface Draft { name: string; folder: string; patterns: string[]; facts: SourceFacts | null; outsideBase: string | null }
  const drafts: Draft[] = [];
  if (facts.length > 0) {
    for (const f of facts) {
      let folder = f.name;
      let outsideBase: string | null = null;
      let patterns: string[] = [];
      if (f.base !== null) {
        const base = trimSlashes(f.base);
        if (base === root) folder = '';
        else if (base.startsWith(`${root}/`)) {
          folder = base.slice(root.length + 1);
        } else outsideBase = base;
        if (outsideBase === null) patterns = f.patterns;
      }
      drafts.push({ name: f.name, folder, patterns, facts: f, outsideBase });
    }
  } else {
    for (const c of report.collections ?? []) {
      drafts.push({ name: c.name, folder: c.name === lastRootSegment ? '' : c.name, patterns: [], facts: null, outsideBase: null });
    }
  }

  const types: ContentType[] = drafts.map((d) => {
    const folderLower = d.folder.toLowerCase();
    const entries = notes.filter((n) => {
      const path = n.relPath.toLowerCase();
      const inside = folderLower === '' || path.startsWith(`${folderLower}/`);
      return inside && patternAdmits(n.relPath, d.folder, d.patterns);
    });
    const schemaKeys = d.facts?.keys ?? [];
    const noteKeys = keysByFrequency(entries);
    const completeKeys = !!d.facts && d.facts.complete && !d.facts.starlightDocs && schemaKeys.length > 0;
    const keys = completeKeys
      ? schemaKeys
      : [...new Set([...schemaKeys, ...(d.facts?.starlightDocs ? STARLIGHT_DOC_FIELDS.map((f) => f.name) : []), ...noteKeys])];
    const expr = (key: string) => d.facts?.fieldValues[key] ?? '';
    const schemaDate = (key: string) => /\bdate\s*\(/.test(expr(key));

    const titleField = findKey(keys, TITLE) || 'title';
    let dateField = '';
    const published = findKey(keys, ['published']);
    const publishedIsDate = published && (schemaDate(published) || (!expr(published) && !values(entries, published).some((v) => typeof v === 'boolean')));
    if (publishedIsDate) dateField = published;
    else {
      dateField = findKey(keys.filter((k) => k.toLowerCase() !== 'published'), DATE);
      if (!dateField) dateField = keys.find((k) => schemaDate(k) && !modifiedLike(k)) ?? '';
      if (!dateField) {
        dateField = keys.find((k) => /date/i.test(k) && !modifiedLike(k) && values(entries, k).length > 0 && values(entries, k).every(isDateText)) ?? '';
      }
    }
    let tagsField = findKey(keys, TAGS);
    const categoryField = findKey(keys, ['category', ...CATEGORY]);
    if (tagsField && tagsField === categoryField) tagsField = '';

    let draftField = findKey(keys, DRAFT);
    if (draftField && draftField === dateField) draftField = findKey(keys, ['draft']);
    const publishKey = findKey(keys, ['publish']);
    if (!draftField && publishKey && (/\bboolean\s*\(/.test(expr(publishKey)) || values(entries, publishKey).every((v) => typeof v === 'boolean'))) draftField = publishKey;
    let draftValues: ContentType['draftValues'];
    if (!draftField) {
      const status = keys.find((k) => STATUS_KEYS.includes(k.toLowerCase()));
      if (status) {
        const seen = [...values(entries, status).map(String), ...(expr(status).match(/['"]([^'"]+)['"]/g) ?? []).map((q) => q.slice(1, -1))];
        const draftWord = seen.find((v) => DRAFT_WORDS.includes(v.toLowerCase()));
        const publishedWord = seen.find((v) => PUBLISHED_WORDS.includes(v.toLowerCase()));
        if (draftWord && publishedWord) {
          draftField = status;
          const defaulted = /\.default\(\s*['"]([^'"]+)['"]\s*\)/.exec(expr(status))?.[1];
          draftValues = { draft: draftWord, published: publishedWord, missing: defaulted === draftWord ? 'draft' : 'published' };
        }
      }
    }
    const draftLogic: ContentType['draftLogic'] =
      draftField && /publish|public|visible|listed|live/i.test(draftField) && !/^un/i.test(draftField) ? 'false-draft' : 'true-draft';
    const defaulted = /\.default\(\s*(true|false)\s*\)/.exec(expr(draftField))?.[1];
    const draftMissing: ContentType['draftMissing'] = defaulted
      ? (defaulted === 'true') === (draftLogic === 'true-draft') ? 'draft' : 'published'
      : draftField.toLowerCase() === 'publish' ? 'draft' : 'published';

    let imageField = findKey(keys, IMAGE_FIELDS);
    if (!imageField) imageField = keys.find((k) => /\bimage\s*\(/.test(expr(k)) && !/author|avatar|logo|icon|profile/i.test(k)) ?? '';
    if (imageField && !imageField.includes('.')) {
      const held = values(entries, imageField);
      if (held.length > 0 && held.every((v) => typeof v === 'object' && !Array.isArray(v) && !['src', 'url', 'image', 'file', 'path'].some((k) => typeof (v as Record<string, unknown>)[k] === 'string'))) imageField = '';
    }
    const altField = imageField ? bestAltField(imageField, keys, true) : '';

    const count = counted.get(d.name.toLowerCase());
    const folderNotes = count?.folderNotes ?? entries.filter((n) => /\/index\.(md|mdx|markdown)$/i.test(n.relPath)).length;
    const fileNotes = count?.fileNotes ?? entries.length - folderNotes;
    const total = folderNotes + fileNotes;
    const route = routeFor(d.name, routes);

    let linkBasePath: string;
    if (route) linkBasePath = route.urlPrefix;
    else if (routes.length === 0 && (report.entryRoutePrefixes ?? []).some((p) => trimSlashes(p).split('/').pop()?.toLowerCase() === d.name.toLowerCase())) {
      linkBasePath = (report.entryRoutePrefixes ?? []).find((p) => trimSlashes(p).split('/').pop()?.toLowerCase() === d.name.toLowerCase())!;
    } else if (inPages) linkBasePath = [trimSlashes(root.slice('src/pages'.length)), d.folder].filter(Boolean).join('/');
    else if (d.name.toLowerCase() === 'pages' || d.folder === '') linkBasePath = '/';
    else linkBasePath = `/${d.name}/`;
    linkBasePath = `/${trimSlashes(linkBasePath)}${trimSlashes(linkBasePath) ? '/' : ''}`;

    let extension: 'md' | 'mdx' = 'md';
    if (d.patterns.length > 0) {
      const probe = (ext: string) => ['velk-probe.', 'velk-probe/index.'].some((p) => globMatches(`${p}${ext}`, d.patterns) === true);
      const md = probe('md');
      const mdx = probe('mdx');
      if (mdx && !md) extension = 'mdx';
      else if (md && !mdx) extension = 'md';
      else extension = mdxWins();
    } else extension = mdxWins();
    function mdxWins(): 'md' | 'mdx' {
      const mdxCount = count?.mdxCount ?? entries.filter((n) => /\.mdx$/i.test(n.relPath)).length;
      const mdCount = count?.mdCount ?? entries.filter((n) => /\.md$/i.test(n.relPath)).length;
      const uses = report.hasMdx || mdxCount > 0;
      return uses && (mdxCount > 0 || d.facts?.allowsMdx) && mdxCount >= mdCount ? 'mdx' : 'md';
    }

    const prefixes = report.entryRoutePrefixes ?? [];
    const routed = inPages || !!route ||
      (routes.length === 0 && ((prefixes.length === 0 && (report.astroPageCount ?? 0) === 0) ||
        prefixes.some((p) => trimSlashes(p) === trimSlashes(linkBasePath)) || prefixes.some((p) => trimSlashes(p) === '')));

    const roleKeys = new Set([titleField, dateField, findKey(keys, DESCRIPTION), tagsField, draftField, imageField, findKey(keys, ORDER), categoryField, findKey(keys, MODIFIED)].filter(Boolean).map((k) => k.toLowerCase()));
    const newEntryFields: string[] = [];
    const startingValues: Record<string, string> = {};
    if (entries.length >= 2) {
      for (const key of noteKeys) {
        const lower = key.toLowerCase();
        if (roleKeys.has(lower) || NEVER_NEW.includes(lower) || (d.name === 'pages' && lower === 'layout')) continue;
        if (/\b(image|reference)\s*\(/.test(expr(key)) || (completeKeys && !schemaKeys.includes(key))) continue;
        const held = entries.filter((n) => n.frontmatter && key in n.frontmatter);
        if (held.length * 2 < entries.length) continue;
        newEntryFields.push(key);
        if (!d.facts) {
          const vs = held.map((n) => n.frontmatter[key]);
          if (vs.every((v) => typeof v === 'boolean')) startingValues[key] = 'false';
          else if (vs.every(Array.isArray)) startingValues[key] = '[]';
          else if (vs.every(isDateText)) startingValues[key] = '{{date}}';
          else if (vs.every((v) => typeof v === 'string')) startingValues[key] = '""';
        }
      }
    }
    // A reference every entry points the same way (all three posts by one author) starts new entries so.
    const referenceStarts: Record<string, unknown> = {};
    if (d.facts && entries.length >= 2) {
      for (const key of schemaKeys) {
        if (!/\breference\s*\(/.test(expr(key))) continue;
        const first = entries[0].frontmatter?.[key];
        const texts = typeof first === 'string' || (Array.isArray(first) && first.length > 0 && first.every((v) => typeof v === 'string'));
        if (texts && entries.every((n) => JSON.stringify(n.frontmatter?.[key]) === JSON.stringify(first))) referenceStarts[key] = first;
      }
    }
    // Text fields that repeat the entry's file slug, so a new entry gets its slug there too.
    const indexName = route?.indexName || 'index';
    const slugEchoes = entries.length >= 2
      ? noteKeys.filter((key) => {
        const echoing = entries.filter((n) => {
          const value = n.frontmatter?.[key];
          return typeof value === 'string' && value.toLowerCase() === fileSlug(n.relPath, indexName).toLowerCase();
        }).length;
        return echoing >= 2 && echoing * 3 >= entries.length * 2;
      })
      : [];
    const unwrittenFields = d.facts && entries.length >= 2 ? schemaKeys.filter((k) => !entries.some((n) => n.frontmatter && k in n.frontmatter)) : [];
    const descriptionField = findKey(keys, DESCRIPTION);
    const orderField = findKey(keys, ['order', ...ORDER]);
    const template = ['---', `${titleField}: "{{title}}"`];
    if (dateField) template.push(`${dateField}: {{date}}`);
    if (descriptionField) template.push(`${descriptionField}: ""`);
    if (orderField) template.push(`${orderField}: 0`);
    if (tagsField) template.push(`${tagsField}: []`);
    if (draftField) template.push(`${draftField}: true`);
    template.push('---', '');

    const type: ContentType = {
      id: `learned-${slugForTitle(d.name)}`,
      name: (d.name.replace(/-/g, ' ').charAt(0).toUpperCase() + d.name.replace(/-/g, ' ').slice(1)),
      collection: d.name,
      folder: d.folder,
      pattern: d.patterns.length > 0 ? d.patterns : undefined,
      fileOrganization: total > 0 && folderNotes * 2 >= total ? 'folder' : 'file',
      indexFileName: route?.indexName || 'index',
      linkBasePath,
      routed,
      enabled: true,
      titleField,
      dateField,
      descriptionField,
      tagsField,
      draftField,
      hasDraftStatus: !!draftField,
      draftLogic,
      draftValues,
      draftMissing,
      imageField,
      altField,
      orderField,
      categoryField,
      modifiedField: findKey(keys, MODIFIED),
      slugField: route?.slugField ?? undefined,
      localeField: report.defaultLocale ? route?.localeField ?? undefined : undefined,
      keepFoldersInUrl: route?.keepsFolders,
      ...learnedLocales(entries, d.folder, routes.filter((r) => r.collection.toLowerCase() === d.name.toLowerCase()), report),
      notPagePrefixes: route?.notPagePrefixes,
      customId: d.facts?.customId,
      pageFiles: inPages,
      starlightDocs: report.themeFamily === 'starlight' && d.name.toLowerCase() === 'docs',
      imagePathStyle: 'auto',
      imageFolder: '',
      extension,
      template: template.join('\n'),
      newEntryFields,
      startingValues: d.facts ? undefined : startingValues,
      unwrittenFields,
      referenceStarts: Object.keys(referenceStarts).length > 0 ? referenceStarts : undefined,
      slugEchoes: slugEchoes.length > 0 ? slugEchoes : undefined,
    };
    if (entries.length === 0 && d.facts?.loader && d.facts.loader !== 'glob' && d.facts.loader !== 'docsLoader') type.entriesFrom = { loader: d.facts.loader };
    else if (entries.length === 0 && d.outsideBase) type.entriesFrom = { folder: d.outsideBase };
    return type;
  });

  const byName = (name: string) => types.find((t) => (t.collection ?? '').toLowerCase() === name || t.folder.toLowerCase() === name);
  const named = DEFAULT_COLLECTIONS.map(byName).find(Boolean);
  const entryCount = (t: ContentType) => notes.filter((n) => t.folder === '' || n.relPath.toLowerCase().startsWith(`${t.folder.toLowerCase()}/`)).length;
  const dated = types.filter((t) => t.routed && t.dateField).sort((a, b) => entryCount(b) - entryCount(a))[0];
  const fallback = named ?? dated ?? byName('pages') ?? types[0] ?? null;
  return {
    types,
    defaultTypeId: fallback?.id ?? null,
    hasMdx: !!report.hasMdx,
    themeFamily: report.themeFamily || 'unknown',
    learned: true,
  };
}

// The New entry dialog's model: the sections and locales a collection offers, the choice the dialog settles
// on, the path and address the entry will get, and the request it hands to the workspace.
import {
  entriesOf, entryAddress, entryTitle, patternAdmits, slugForTitle, type ContentType,
} from '../../frontmatter/content-types';
import { pathKey } from '../../lib/paths';
import type { Node, NoteMeta } from '../../lib/records';
import { displayRoute } from '../../site/routes';
import { newEntryName } from '../../workspace/create';
import { pathInCollection } from '../entries';
import { buildSectionTree, humanizeFolderName, sectionLabel, type SectionTree } from '../sections';

/** What the layout gives the dialog. */
export interface DialogInputs {
  types: readonly ContentType[];
  defaultTypeId: string | null;
  defaultSection: string | null;
  notes: readonly NoteMeta[];
  tree: readonly Node[];
}

/** What the user chose so far. */
export interface DialogChoice {
  title: string;
  typeId: string;
  order: string;
  category: string;
  section: string;
  locale: string;
  localeSection: string;
  presetApplied: boolean;
}

export const emptyChoice = (typeId = ''): DialogChoice => ({
  title: '', typeId, order: '', category: '', section: '', locale: '', localeSection: '', presetApplied: false,
});

/** Two lower-case letters, optionally "-" and two letters. */
export const isLocaleCode = (name: string): boolean => /^[a-z]{2}(-[A-Za-z]{2})?$/.test(name);

const byLocale = (a: string, b: string) => a.localeCompare(b);
const NOTE_EXTENSION = /\.(md|mdx|markdown)$/i;
const trimSlashes = (path: string) => path.replace(/^\/+|\/+$/g, '');
/** Folder organisation without order or category fields: every entry is a folder of its own. */
const plainFolders = (type: ContentType) => type.fileOrganization === 'folder' && !type.orderField && !type.categoryField;

/** An entry's path below its collection folder, split into folders and the file name. */
function partsOf(note: NoteMeta, type: ContentType): { folders: string[]; file: string } {
  const parts = pathInCollection(note.relPath, type).split('/');
  const file = parts.pop() ?? '';
  return { folders: parts, file };
}

/** The section folders of a collection: for plain folder organisation its locale folders when every entry
 * lies in one; otherwise every first-level folder except one whose only entry is its own page. */
export function sectionsOf(type: ContentType, entries: readonly NoteMeta[]): string[] {
  if (plainFolders(type)) {
    const locales = type.localeFolders ?? [];
    const lower = locales.map((l) => l.toLowerCase());
    const inLocale = (n: NoteMeta) => {
      const { folders } = partsOf(n, type);
      return folders.length > 0 && lower.includes(folders[0].toLowerCase());
    };
    return locales.length > 0 && entries.length > 0 && entries.every(inLocale) ? [...locales].sort(byLocale) : [];
  }
  const index = (type.indexFileName || 'index').replace(NOTE_EXTENSION, '').toLowerCase();
  const byFolder = new Map<string, NoteMeta[]>();
  for (const note of entries) {
    const { folders } = partsOf(note, type);
    if (folders.length === 0) continue;
    byFolder.set(folders[0], [...(byFolder.get(folders[0]) ?? []), note]);
  }
  const ownPageOnly = (folder: string, notes: NoteMeta[]) => {
    if (notes.length !== 1) return false;
    const { folders, file } = partsOf(notes[0], type);
    const stem = file.replace(NOTE_EXTENSION, '').toLowerCase();
    return folders.length === 1 && (stem === index || stem === folder.toLowerCase());
  };
  return [...byFolder].filter(([folder, notes]) => !ownPageOnly(folder, notes)).map(([folder]) => folder).sort(byLocale);
}

/** The vault tree's node at a vault-relative folder path, or nothing. */
function nodeAt(tree: readonly Node[], relPath: string): Node | undefined {
  let level: readonly Node[] | undefined = tree;
  let node: Node | undefined;
  for (const name of relPath.split('/').filter(Boolean)) {
    node = level?.find((n) => n.isDir && n.name === name);
    if (!node) return undefined;
    level = node.children;
  }
  return node;
}

/** Everything the dialog shows and checks for the current choice. */
export interface DialogFacts {
  type: ContentType | null;
  sections: string[];
  localized: boolean;
  sectionTree: SectionTree | null;
  preset: string;
  options: string[];
  topLevelAllowed: boolean;
  localeTop: boolean;
  localeSections: string[];
  targetSection: string;
  path: string;
  finalPath: string;
  outsidePatterns: boolean;
  address: string;
}

/** The collection the dialog works with: the chosen one, else the first. */
export function chosenType(types: readonly ContentType[], typeId: string): ContentType | null {
  return types.find((t) => t.id === typeId) ?? types[0] ?? null;
}

/** `path` with "-1" put in once when an existing note has that path: after the entry's folder for folder
 * organisation, before the extension otherwise. Paths compare by their exact keys. */
export function freePath(path: string, notes: readonly NoteMeta[], folderEntry: boolean): string {
  const key = pathKey(path);
  if (!notes.some((n) => pathKey(n.relPath) === key)) return path;
  if (folderEntry) {
    const parts = path.split('/');
    parts[parts.length - 2] = `${parts[parts.length - 2]}-1`;
    return parts.join('/');
  }
  return path.replace(/(\.[^./]+)$/, '-1$1');
}

export function dialogFacts(inputs: DialogInputs, choice: DialogChoice): DialogFacts {
  const type = chosenType(inputs.types, choice.typeId);
  const entries = type ? entriesOf(inputs.notes, type, inputs.types) : [];
  const sections = type ? sectionsOf(type, entries) : [];
  const localized = sections.length > 0 && sections.every(isLocaleCode);
  const sectionTree = type ? buildSectionTree(type, inputs.notes, inputs.types, (n) => n.modifiedMs) : null;
  const preset = type && type.id === inputs.defaultTypeId ? trimSlashes(inputs.defaultSection ?? '') : '';
  const options = sectionTree ? [...sectionTree.byPath.keys()].sort(byLocale) : [];
  if (preset && !options.includes(preset)) options.push(preset);
  for (const s of sections) if (!options.includes(s)) options.push(s);
  const topLevelAllowed = type !== null && entries.some((n) => {
    const { folders } = partsOf(n, type);
    return folders.length === 0 || !sections.includes(folders[0]);
  });
  const inLocale = (n: NoteMeta) => (type ? partsOf(n, type).folders : []);
  const localeTop = choice.locale === '' || entries.some((n) => {
    const folders = inLocale(n);
    return folders.length === 1 && folders[0] === choice.locale;
  });
  let localeSections: string[] = [];
  if (type && localized && choice.locale !== '' && !plainFolders(type)) {
    const found = new Set<string>();
    for (const n of entries) {
      const folders = inLocale(n);
      if (folders.length >= 2 && folders[0] === choice.locale) found.add(folders[1]);
    }
    const shown = nodeAt(inputs.tree, [type.folder, choice.locale].filter(Boolean).join('/'));
    for (const child of shown?.children ?? []) if (child.isDir && !child.name.startsWith('.')) found.add(child.name);
    localeSections = [...found].sort(byLocale);
  }
  const targetSection = localized ? [choice.locale, choice.localeSection].filter(Boolean).join('/') : choice.section;
  const folderEntry = type?.fileOrganization === 'folder';
  let path: string;
  if (type) {
    const base = newEntryName(type, choice.title, inputs.notes, inputs.types);
    const extension = type.extension === 'mdx' ? 'mdx' : 'md';
    const file = folderEntry ? `${base}/${type.indexFileName || 'index'}.${extension}` : `${base}.${extension}`;
    path = [trimSlashes(type.folder), targetSection, file].filter(Boolean).join('/');
  } else {
    path = `${slugForTitle(choice.title)}.md`;
  }
  const finalPath = freePath(path, inputs.notes, folderEntry);
  const outsidePatterns = !!type?.pattern?.length && choice.title.trim() !== '' && !patternAdmits(finalPath, type.folder, type.pattern);
  const site = type ? entryAddress({ relPath: finalPath, frontmatter: {} }, type) : '';
  return {
    type, sections, localized, sectionTree, preset, options, topLevelAllowed, localeTop, localeSections, targetSection,
    path, finalPath, outsidePatterns, address: site ? displayRoute(site) : '',
  };
}

/** The choice after the sections settle (step by step as the inputs change). */
export function settleChoice(facts: DialogFacts, choice: DialogChoice): DialogChoice {
  const next = { ...choice };
  if (facts.localized) {
    next.section = '';
    if (facts.sections.length === 0) next.locale = '';
    else if (!facts.sections.includes(next.locale)) {
      const wanted = (facts.type?.defaultLocale ?? '').toLowerCase();
      next.locale = facts.sections.find((s) => s.toLowerCase() === wanted) ?? facts.sections[0];
    }
    return next;
  }
  next.locale = '';
  next.localeSection = '';
  if (facts.options.length === 0) next.section = '';
  else if (facts.preset && !next.presetApplied) {
    next.section = facts.preset;
    next.presetApplied = true;
  } else if (!facts.options.includes(next.section) && !(next.section === '' && facts.topLevelAllowed)) {
    next.section = facts.topLevelAllowed ? '' : facts.options[0];
  }
  return next;
}

/** The locale section after the locale's sections are known. */
export function settleLocaleSection(facts: DialogFacts, choice: DialogChoice): string {
  if (!facts.localized || facts.localeSections.length === 0) return '';
  if (facts.localeSections.includes(choice.localeSection)) return choice.localeSection;
  if (choice.localeSection === '' && facts.localeTop) return '';
  return facts.localeTop ? '' : facts.localeSections[0];
}

/** Whether the section requirements are met. */
export function sectionsMet(facts: DialogFacts, choice: DialogChoice): boolean {
  if (facts.localized) {
    if (choice.locale === '') return false;
    return facts.localeSections.length === 0 || choice.localeSection !== '' || facts.localeTop;
  }
  return facts.options.length === 0 || choice.section !== '' || facts.topLevelAllowed;
}

/** Whether the create button is enabled. */
export const canCreate = (facts: DialogFacts, choice: DialogChoice, busy: boolean): boolean =>
  !busy && choice.title.trim() !== '' && sectionsMet(facts, choice);

export interface CreateRequest {
  typeId: string;
  title: string;
  options: { section?: string; order?: number; category?: string };
}

/** What creating hands to the workspace, or null when nothing may happen: no title, no collection, unmet
 * sections, an order that is not a number, or a path outside the loader's patterns unless `anyway`. */
export function createRequest(facts: DialogFacts, choice: DialogChoice, anyway: boolean): CreateRequest | null {
  const type = facts.type;
  const title = choice.title.trim();
  if (!type || title === '' || (facts.outsidePatterns && !anyway) || !sectionsMet(facts, choice)) return null;
  const options: CreateRequest['options'] = {};
  if (facts.targetSection !== '') options.section = facts.targetSection;
  if (type.orderField) {
    const order = choice.order.trim();
    if (order !== '') {
      const n = Number(order);
      if (!Number.isFinite(n)) return null;
      options.order = n;
    }
  }
  if (type.categoryField) options.category = choice.category.trim();
  return { typeId: type.id, title, options };
}

/** A section option's label: the section tree's trail of names, else the parent's label, " › " and the
 * folder's own page title or its humanised name. */
export function optionLabel(facts: DialogFacts, path: string, notes: readonly NoteMeta[]): string {
  const tree = facts.sectionTree;
  if (tree?.byPath.has(path)) return sectionLabel(tree, path);
  const slash = path.lastIndexOf('/');
  const last = path.slice(slash + 1);
  const type = facts.type;
  const own = type ? notes.find((n) => {
    const { folders, file } = partsOf(n, type);
    const stem = file.replace(NOTE_EXTENSION, '').toLowerCase();
    return folders.join('/') === path && (stem === (type.indexFileName || 'index').toLowerCase() || stem === last.toLowerCase());
  }) : undefined;
  const name = own && type ? entryTitle(own, type) : humanizeFolderName(last);
  return slash < 0 ? name : `${optionLabel(facts, path.slice(0, slash), notes)} › ${name}`;
}

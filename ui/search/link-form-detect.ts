// Which link form the site's own notes use: the recently changed notes are read and each link to another note
// is counted as a page address, a path from the content folder or a path relative to the linking note.
import { GFM, parser as markdownParser } from '@lezer/markdown';
import { WikiLinks } from '../editor/markdown';
import { normalizePath, type LinkForm } from './link-forms';
import { quickFrontmatterSplit, stripCode } from './quick-text';

/** How many of the most recently changed notes are read. */
export const DETECT_NOTES = 30;

const parser = markdownParser.configure([GFM, WikiLinks]);
const NOTE_FILE = /\.(md|mdx|markdown)$/i;

function decode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** What the detection knows of the site: its notes' paths and whether a site path is one of its pages. */
export interface LinkFormSite {
  notePaths: ReadonlySet<string>;
  isKnownPage: (href: string) => boolean;
}

/** The form of one link destination written in the note in `folder`, or null when it names no note. */
export function classifyDestination(destination: string, folder: string, site: LinkFormSite): LinkForm | null {
  const dest = decode(destination.split(/[?#]/, 1)[0]);
  if (!dest || dest.startsWith('//') || /^[a-z][a-z0-9+.-]*:/i.test(dest)) return null;
  if (dest.startsWith('/')) return site.isKnownPage(dest) ? 'url' : null;
  if (!NOTE_FILE.test(dest)) return null;
  const isNote = (path: string | null) => path !== null && site.notePaths.has(path.toLowerCase());
  if (folder && isNote(normalizePath(`${folder}/${dest}`))) return 'relative';
  if (!dest.startsWith('./') && !dest.startsWith('../') && isNote(normalizePath(dest))) return 'vault';
  return null;
}

/** The forms of the links in one note's text, in reading order. */
export function linkFormsIn(text: string, folder: string, site: LinkFormSite): LinkForm[] {
  const body = stripCode(quickFrontmatterSplit(text).body);
  const forms: LinkForm[] = [];
  parser.parse(body).iterate({
    enter(node) {
      if (node.name === 'WikiEmbed' || node.name === 'Image') return false;
      if (node.name === 'WikiLink') {
        if (!body.startsWith('[[#', node.from)) forms.push('vault');
        return false;
      }
      if (node.name !== 'Link') return;
      const url = node.node.getChild('URL');
      if (url) {
        const form = classifyDestination(body.slice(url.from, url.to).replace(/^<|>$/g, ''), folder, site);
        if (form) forms.push(form);
      }
      return false;
    },
  });
  return forms;
}

/** The form met most often; between equal counts the one met first; null when none was met. */
export function mostUsedForm(forms: readonly LinkForm[]): LinkForm | null {
  const counts = new Map<LinkForm, number>();
  for (const form of forms) counts.set(form, (counts.get(form) ?? 0) + 1);
  let best: LinkForm | null = null;
  for (const [form, count] of counts) if (best === null || count > counts.get(best)!) best = form;
  return best;
}

/** A note as the detection reads it. */
export interface DetectNote {
  path: string;
  relPath: string;
  modifiedMs: number;
}

/** The link form of the most recently changed notes; an unreadable note is skipped. */
export async function detectLinkFormOf(notes: readonly DetectNote[], read: (path: string) => Promise<string>, isKnownPage: (href: string) => boolean): Promise<LinkForm | null> {
  const site: LinkFormSite = { notePaths: new Set(notes.map((n) => n.relPath.replace(/\\/g, '/').toLowerCase())), isKnownPage };
  const recent = [...notes].sort((a, b) => b.modifiedMs - a.modifiedMs).slice(0, DETECT_NOTES);
  const forms: LinkForm[] = [];
  for (const note of recent) {
    let text: string;
    try {
      text = await read(note.path);
    } catch {
      continue;
    }
    const folder = note.relPath.replace(/\\/g, '/').split('/').slice(0, -1).join('/');
    forms.push(...linkFormsIn(text, folder, site));
  }
  return mostUsedForm(forms);
}

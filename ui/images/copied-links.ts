// The relative links of a note copied into another folder: rewritten to reach the same files from there,
// and images inside the old note's folder copied beside the new note.
import { pathKey } from '../lib/paths';
import { normalisePath } from './placement';

export interface CopyContext {
  /** The content root's path inside the project ("" when they are one folder). */
  inProject: string;
  /** Whether a file exists at a path relative to the project root. */
  exists(path: string): Promise<boolean>;
  /** Copies the image at `path` into `folder` (both relative to the project root); answers the copy's path. */
  copyBeside?(path: string, folder: string): Promise<string | null>;
}

const IMAGE_EXT = /\.(?:png|jpe?g|gif|webp|avif|svg|bmp|tiff?|ico)$/i;
const join = (...parts: string[]) => parts.filter((p) => p !== '').join('/');
const under = (path: string, folder: string) => pathKey(path).startsWith(`${pathKey(folder)}/`);

/** `path` relative to `folder` (both relative to the project root). */
function relativeFrom(folder: string, path: string): string {
  const from = folder.split('/').filter(Boolean);
  const to = path.split('/').filter(Boolean);
  let shared = 0;
  while (shared < from.length && shared < to.length - 1 && pathKey(from[shared]) === pathKey(to[shared])) shared++;
  return [...from.slice(shared).map(() => '..'), ...to.slice(shared)].join('/');
}

/** The target written from `toFolder` for one written in `fromFolder`, or null to leave it as it is. */
export async function rewriteRelativeTarget(
  target: string, fromFolder: string, toFolder: string, context: CopyContext, cache: Map<string, string>,
): Promise<string | null> {
  const cut = target.search(/[?#]/);
  const written = cut < 0 ? target : target.slice(0, cut);
  const tail = cut < 0 ? '' : target.slice(cut);
  let path = written;
  try {
    path = decodeURIComponent(written);
  } catch { /* left undecoded */ }
  if (path === '' || /^[a-z][a-z0-9+.-]*:/i.test(path) || /^[/#~@]/.test(path) || !/\.[a-z0-9]{1,5}$/i.test(path)) return null;
  const oldFile = normalisePath(join(context.inProject, fromFolder, path));
  if (oldFile === null || !(await context.exists(oldFile).catch(() => false))) return null;

  let file = oldFile;
  const oldFolder = join(context.inProject, fromFolder);
  const newFolder = join(context.inProject, toFolder);
  if (context.copyBeside && fromFolder !== '' && IMAGE_EXT.test(oldFile) && under(oldFile, oldFolder)) {
    const cached = cache.get(oldFile);
    if (cached !== undefined) file = cached;
    else {
      const sub = oldFile.slice(oldFolder.length + 1);
      const destination = join(newFolder, sub.includes('/') ? sub.slice(0, sub.lastIndexOf('/')) : '');
      const copy = await context.copyBeside(oldFile, destination).catch(() => null);
      if (copy) {
        cache.set(oldFile, copy);
        file = copy;
      }
    }
  }
  let result = relativeFrom(newFolder, file);
  if (written.startsWith('./') && !result.startsWith('../')) result = `./${result}`;
  result = result.replace(/ /g, '%20');
  if (result === path.replace(/ /g, '%20') || result === written) return null;
  return result + tail;
}

const FRONTMATTER_LINE = /^(\s*(?:[^\s:#][^:]*:|-)[ \t]*)(['"]?)([^'"\s#][^'"]*?)\2([ \t]*)$/;

async function rewriteFrontmatter(block: string, from: string, to: string, context: CopyContext, cache: Map<string, string>): Promise<string> {
  const lines = block.split(/(?<=\n)/);
  const out: string[] = [];
  for (const line of lines) {
    const ending = /\r?\n$/.exec(line)?.[0] ?? '';
    const body = line.slice(0, line.length - ending.length);
    const m = FRONTMATTER_LINE.exec(body);
    const next = m ? await rewriteRelativeTarget(m[3], from, to, context, cache) : null;
    out.push(m && next !== null ? `${m[1]}${m[2]}${next}${m[2]}${m[4]}${ending}` : line);
  }
  return out.join('');
}

const LINK_TARGET = /(\]\(\s*)(<[^>\n]*>|[^\s)<>]+)|(<img\b[^>]*?\bsrc\s*=\s*)(["'])([^"'\n]*)\4/gi;

async function rewriteProse(text: string, from: string, to: string, context: CopyContext, cache: Map<string, string>): Promise<string> {
  let out = '';
  let last = 0;
  for (const m of text.matchAll(LINK_TARGET)) {
    const at = m.index;
    if (m[2] !== undefined) {
      const bracketed = m[2].startsWith('<');
      const raw = bracketed ? m[2].slice(1, -1) : m[2];
      const next = await rewriteRelativeTarget(bracketed ? raw.replace(/ /g, '%20') : raw, from, to, context, cache);
      if (next === null) continue;
      out += text.slice(last, at) + m[1] + (bracketed ? `<${next.replace(/%20/g, ' ')}>` : next);
    } else {
      const next = await rewriteRelativeTarget(m[5], from, to, context, cache);
      if (next === null) continue;
      out += text.slice(last, at) + m[3] + m[4] + next + m[4];
    }
    last = at + m[0].length;
  }
  return out + text.slice(last);
}

/** The body with fenced code left alone and every other part's link targets rewritten. */
async function rewriteBody(body: string, from: string, to: string, context: CopyContext, cache: Map<string, string>): Promise<string> {
  const lines = body.split(/(?<=\n)/);
  let out = '';
  let prose = '';
  let fence: string | null = null;
  for (const line of lines) {
    if (fence !== null) {
      out += line;
      if (/^ {0,3}(`{3,}|~{3,})/.test(line) && line.trimStart().startsWith(fence)) fence = null;
      continue;
    }
    const open = /^ {0,3}(`{3,}|~{3,})/.exec(line);
    if (open) {
      out += await rewriteProse(prose, from, to, context, cache);
      prose = '';
      fence = open[1];
      out += line;
      continue;
    }
    prose += line;
  }
  return out + (await rewriteProse(prose, from, to, context, cache));
}

/** The text of a note copied from `fromFolder` to `toFolder` (relative to the content root), its relative
 * links rewritten to reach the same files (or copies of its own images) from the new folder. */
export async function rewriteCopiedNoteLinks(text: string, fromFolder: string, toFolder: string, context: CopyContext): Promise<string> {
  if (fromFolder === toFolder) return text;
  const cache = new Map<string, string>();
  const open = /^---\r?\n/.exec(text);
  let front = '';
  let body = text;
  if (open) {
    const close = /^---[ \t]*(?:\r?\n|$)/m;
    const rest = text.slice(open[0].length);
    const end = close.exec(rest);
    if (end) {
      front = open[0] + (await rewriteFrontmatter(rest.slice(0, end.index), fromFolder, toFolder, context, cache)) + end[0];
      body = rest.slice(end.index + end[0].length);
    }
  }
  return front + (await rewriteBody(body, fromFolder, toFolder, context, cache));
}

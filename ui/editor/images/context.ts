// The pictures' context in the workspace: references resolved through the media source candidates (a
// project import alias first) with the core's existence test, which refuses a file whose real path leaves
// the project; files read through the core; the grid rules the site dialect read from the stylesheets; and
// pictures refreshed when another program changes image files.
import type { EditorView } from '@codemirror/view';
import { site } from '../../frontmatter/site-model.svelte';
import { firstExisting, sourceCandidates } from '../media-sources';
import { listen } from '../../lib/bridge';
import { commands } from '../../lib/commands';
import type { VaultChange } from '../../lib/records';
import { editorHost } from '../host';
import type { DocRef } from '../doc-ref';
import { type DialectView, featureOn } from '../store';
import { defaultImageGridRules } from '../../markdown/dialect/grid-rules';
import { forgetPictures, imageType } from './pictures';
import { type InlineImageContext, refreshImages } from './rows';

const views = new Set<EditorView>();

/** Draws the pictures of every open editor again. */
export function refreshAllImages(): void {
  for (const view of views) view.dispatch({ effects: refreshImages.of(null) });
}

export function trackImageView(view: EditorView): () => void {
  views.add(view);
  return () => views.delete(view);
}

/** Resolved references: note path and reference → path, null (none found) or a pending lookup. */
const resolved = new Map<string, string | null | Promise<void>>();
/** Answers given before the files changed, shown while they are looked up again. */
const stale = new Map<string, string>();

function forgetResolved(): void {
  for (const [key, value] of resolved) if (typeof value === 'string') stale.set(key, value);
  resolved.clear();
}

function resolveFor(ref: DocRef, src: string): string | null {
  const key = `${ref.path}\n${src}`;
  const known = resolved.get(key);
  if (known === undefined) {
    const lookup = firstExisting(sourceCandidates(ref.path, src), (path) => !!imageType(path)).then((path) => {
      if (resolved.get(key) !== lookup) return;
      resolved.set(key, path);
      const before = stale.get(key) ?? null;
      stale.delete(key);
      if (path !== before) scheduleRefresh();
    });
    resolved.set(key, lookup);
    return stale.get(key) ?? null;
  }
  return typeof known === 'string' ? known : known === null ? null : (stale.get(key) ?? null);
}

let refreshQueued = false;
/** One redraw for a burst of answers. */
function scheduleRefresh(): void {
  if (refreshQueued) return;
  refreshQueued = true;
  queueMicrotask(() => {
    refreshQueued = false;
    refreshAllImages();
  });
}

function load(path: string): Promise<Uint8Array> {
  const vault = editorHost.vault.contentRoot;
  if (!vault) return Promise.reject(new Error('no vault'));
  return commands.readFileBytes(vault, path, site.projectRoot);
}

const DEFAULT_RULES = defaultImageGridRules();

/** The pictures' context of a note's editor. */
export function imageContext(ref: DocRef, dialect: DialectView | null): InlineImageContext {
  listenForImageChanges();
  // The site dialect reads the grid rules from the stylesheets; without any (no dialect yet, or grids marked
  // supported by hand) the default rules apply.
  const grids = featureOn(dialect, 'imageGrids') ? (dialect?.imageGrid ?? DEFAULT_RULES) : null;
  return {
    resolve: (src) => resolveFor(ref, src),
    load,
    wikiEmbeds: featureOn(dialect, 'embeds'),
    imageGrids: () => grids,
  };
}

let listening = false;

/** Follows the watcher: changed image files load again. */
export function listenForImageChanges(): void {
  if (listening) return;
  listening = true;
  listen('vault-changed', (payload) => {
    const change = payload as VaultChange;
    const paths = [...change.changed, ...change.removed, ...change.renames.flatMap((r) => [r.from, r.to])];
    if (change.bulk) {
      forgetPictures();
      forgetResolved();
    } else {
      const images = paths.filter((p) => imageType(p));
      if (images.length) {
        forgetPictures(images);
        forgetResolved();
      }
      if (!images.length) return;
    }
    refreshAllImages();
  });
}

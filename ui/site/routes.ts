// Site addresses: a site path in the form the site serves it (base path, trailing-slash rule), its public
// address, and the route the running dev server really answers, learning the site's trailing-slash habit from
// what the server says. The learned modes and the probed routes are kept per project root, keyed by the exact
// path (path keys fold letter case only where the platform does).
import { commands } from '../lib/commands';
import { pathKey } from '../lib/paths';
import { settingsStore } from '../settings/settings.svelte';
import { siteChoices } from './site-choices.svelte';
import { appState } from './app-state';
import { siteHooks } from './hooks';
import { clearRouteMemory, learnedModes, memoryGeneration, probedRoutes, type LearnedMode } from './route-memory.svelte';

export { clearRouteMemory, type LearnedMode };

export type SlashMode = 'always' | 'never' | 'ignore' | 'unknown';

/** The route a dev server answered, and whether that answer can be trusted. */
export interface ProbedRoute {
  route: string;
  settled: boolean;
}

const projectRoot = (): string | null => appState.site.project?.root || null;
const projectKey = (): string => {
  const root = projectRoot();
  return root ? pathKey(root) : '';
};

siteHooks.clearRouteMemory = clearRouteMemory;

/** The trailing-slash mode in force: the user's setting when it is "always" or "never", else the mode learned
 * for the open project, else the project's own rule, else "unknown". */
export function trailingSlashMode(): SlashMode {
  const setting = settingsStore.values.trailingSlashMode;
  if (setting === 'always' || setting === 'never') return setting;
  const learned = learnedModes.get(projectKey());
  if (learned) return learned;
  const own = appState.site.project?.trailingSlash;
  if (own === 'always' || own === 'never' || own === 'ignore') return own;
  return 'unknown';
}

/** The project's base path with a leading "/" and without a trailing one; empty for none or "/". */
export function basePath(): string {
  const base = (appState.site.project?.base ?? '').trim().replace(/\/+$/, '');
  if (base === '') return '';
  return base.startsWith('/') ? base : `/${base}`;
}

/** A path with its trailing slash wanted or not; "/" and the empty path stay "/". */
export function withTrailingSlash(path: string, wanted: boolean): string {
  const bare = path.replace(/\/+$/, '');
  if (bare === '') return '/';
  return wanted ? `${bare}/` : bare;
}

const startsWithBase = (path: string, base: string): boolean => {
  const p = path.toLowerCase();
  const b = base.toLowerCase();
  return p === b || p.startsWith(`${b}/`);
};

/** The route as the site shows it: "/" separators, a leading "/", the base path in front (once), and the
 * trailing slash the mode asks for ("ignore" and "unknown" leave it as written). */
export function displayRoute(path: string, mode: SlashMode = trailingSlashMode()): string {
  let route = path.replace(/\\/g, '/');
  if (!route.startsWith('/')) route = `/${route}`;
  const base = basePath();
  if (base && !startsWithBase(route, base)) route = base + route;
  if (mode === 'always') return withTrailingSlash(route, true);
  if (mode === 'never') return withTrailingSlash(route, false);
  return route;
}

/** The routes to ask the dev server for, most likely first. */
export function routeCandidates(route: string, mode: SlashMode = trailingSlashMode()): string[] {
  const shown = displayRoute(route, mode);
  const bare = withTrailingSlash(shown, false);
  const slashed = withTrailingSlash(shown, true);
  const list = mode === 'never' ? [bare, slashed] : [slashed, bare];
  const base = basePath();
  if (base) {
    const after = startsWithBase(shown, base) ? shown.slice(base.length) : shown;
    const rest = after === '' ? '/' : after;
    list.push(withTrailingSlash(rest, true), withTrailingSlash(rest, false));
  }
  const last = route.replace(/\\/g, '/').replace(/\/+$/, '').split('/').pop() ?? '';
  if (last !== '') list.push(`${base}/${last}/`, `${base}/${last}`);
  return [...new Set(list)].filter((candidate) => candidate.startsWith('/'));
}

/** The mode a probe's answer teaches: only when the other slash form of the found route was a candidate ahead
 * of it (or the found route came by a redirect and is no candidate) and so was not served. */
export function modeFromProbe(candidates: readonly string[], found: string): LearnedMode | null {
  const bare = found.replace(/\/+$/, '');
  if (bare === '') return null;
  const other = found.endsWith('/') ? bare : `${bare}/`;
  const otherAt = candidates.indexOf(other);
  if (otherAt < 0) return null;
  const foundAt = candidates.indexOf(found);
  if (foundAt >= 0 && foundAt < otherAt) return null;
  return found.endsWith('/') ? 'always' : 'never';
}

/** Records a slash mode for the open project; the mode defaults to the route's own form. The site root and the
 * base path teach nothing: they are served either way. */
export function learnSlashMode(route: string, mode?: LearnedMode): void {
  const root = projectRoot();
  if (!root) return;
  const base = basePath();
  const lower = route.toLowerCase();
  if (route === '/' || (base && (lower === base.toLowerCase() || lower === `${base.toLowerCase()}/`))) return;
  learnedModes.set(pathKey(root), mode ?? (route.endsWith('/') ? 'always' : 'never'));
}

const cacheKey = (shown: string): string => `${projectKey()} ${shown}`;

/** The route the dev server at `devUrl` answers for `route`. A failing probe is no error: the displayed route
 * comes back unsettled and the caller may ask again. */
export async function probeRoute(devUrl: string, route: string): Promise<ProbedRoute> {
  const mode = trailingSlashMode();
  const shown = displayRoute(route, mode);
  const key = cacheKey(shown);
  const cached = probedRoutes.get(key);
  if (cached !== undefined) return { route: cached, settled: true };
  const candidates = routeCandidates(route, mode);
  const generation = memoryGeneration();
  let probe: Record<string, unknown>;
  try {
    probe = await commands.probeRoutes(devUrl, candidates);
  } catch {
    return { route: shown, settled: false };
  }
  const found = typeof probe?.route === 'string' && probe.route !== '' ? probe.route : null;
  if (found === null) {
    return { route: shown, settled: probe?.serverAnswered === true && probe?.unanswered !== true };
  }
  // A vault opened or the memory was cleared while the server answered: the answer is not this project's.
  if (generation === memoryGeneration() && cacheKey(shown) === key) {
    probedRoutes.set(key, found);
    const learned = modeFromProbe(candidates, found);
    if (learned) learnSlashMode(found, learned);
    else if (mode === 'unknown') learnSlashMode(found);
  }
  return { route: found, settled: true };
}

/** The route found by an earlier probe, or null. */
export function cachedProbedRoute(route: string): string | null {
  return probedRoutes.get(cacheKey(displayRoute(route))) ?? null;
}

const FILE_FORMATS = new Set(['file', 'preserve']);

/** The public address of a route, or null without a site address, for an empty route, or when the address
 * does not parse. The route never leaves the site's host: leading slashes are collapsed before it is resolved,
 * so "//other.example/x" is a path on the site, not another host. */
export function liveUrl(route: string): string | null {
  const setting = siteChoices.choices.site || '';
  const project = appState.site.project;
  const address = setting || project?.site || '';
  if (!address || !route) return null;
  let path = displayRoute(route).replace(/^\/+/, '/');
  const base = basePath();
  const format = siteChoices.choices.buildFormat || project?.buildFormat || '';
  const siteRoot = withTrailingSlash(path, false).toLowerCase() === (base || '/').toLowerCase();
  if (FILE_FORMATS.has(format) && !siteRoot && path !== '/' && !/\.[a-z0-9]+$/i.test(path)) {
    path = `${withTrailingSlash(path, false)}.html`;
  }
  try {
    let resolved: URL;
    let against: URL;
    const own = setting ? new URL(setting).pathname : '/';
    if (own !== '' && own !== '/') {
      if (base && startsWithBase(path, base)) path = path.slice(base.length) || '/';
      against = new URL(`${setting.replace(/\/+$/, '')}/`);
      // "./" keeps a first segment that reads like a scheme ("https:", "javascript:") a path segment.
      resolved = new URL(`./${path.replace(/^\/+/, '')}`, against);
    } else {
      against = new URL(`${address.replace(/\/+$/, '')}/`);
      resolved = new URL(path, against);
    }
    // The parser drops tabs and line breaks, which could join slashes into another host: refuse that.
    return resolved.origin === against.origin ? resolved.href : null;
  } catch {
    return null;
  }
}

// Other screens name the same functions after what they give a note.
export { displayRoute as routeForm, liveUrl as pageAddress, cachedProbedRoute as probedRoute };

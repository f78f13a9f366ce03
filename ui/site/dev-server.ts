// When the site's dev server runs, and how far it has got: starts follow the user's policy, each start polls the
// core until the server is ready, stopped or has failed, and a failure becomes one sentence. Every start takes an
// attempt number; a reset, a vault switch or a newer start moves the number on, and an older start that finds it
// moved after a wait gives up without touching the store again.
import { commands } from '../lib/commands';
import { pathKey, relativeTo } from '../lib/paths';
import type { DevServerStatus } from '../lib/records';
import { describeError, noticeKind, notify } from '../shell/notices';
import { prefs } from '../settings/prefs';
import { settingsStore } from '../settings/settings.svelte';
import { appState, DEFAULT_DEV_URL } from './app-state';
import { siteHooks } from './hooks';

/** How often a starting server is asked where it stands. */
export const DEV_POLL_MS = 600;

const PACKAGE_MANAGERS = ['pnpm', 'npm', 'yarn', 'bun'];

export type DevRequestReason = 'manual' | 'background' | 'preview';

let devAttempt = 0;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The package manager of the open site: the site's own choice in the project settings, else the one the
 * project detection found, else pnpm. */
export function packageManager(): string {
  const root = appState.vault.contentRoot;
  const all = prefs.getPref<Record<string, { packageManager?: unknown } | undefined>>('projectSettings');
  const chosen = root && all && typeof all === 'object' ? all[pathKey(root)]?.packageManager : undefined;
  if (typeof chosen === 'string' && PACKAGE_MANAGERS.includes(chosen)) return chosen;
  const detected = appState.site.project?.packageManager;
  return detected && PACKAGE_MANAGERS.includes(detected) ? detected : 'pnpm';
}

/** Starts the server when the reason and the `devServerPolicy` setting allow it. */
export function requestDevServer(reason: DevRequestReason = 'manual'): Promise<void> {
  const policy = settingsStore.values.devServerPolicy;
  if (reason === 'manual') return ensureDevServer();
  if (policy === 'manual') return Promise.resolve();
  if (reason === 'background' && policy !== 'background') return Promise.resolve();
  return ensureDevServer();
}

/** The sentence for a server that stalled or exited before it was ready. The script shown is always "dev". */
export function devFailureMessage(status: DevServerStatus, pm: string, devUrl = appState.dev.devUrl): string {
  const command = `\`${pm} run dev\``;
  if (status.state === 'exited') {
    return status.exitCode === null
      ? `${command} stopped before the site was ready.`
      : `${command} exited with code ${status.exitCode} before the site was ready.`;
  }
  const quiet = status.measured
    ? `printed nothing and did no work for ${status.quietSecs} seconds`
    : `printed nothing for ${status.quietSecs} seconds`;
  return status.port !== null
    ? `${command} said the site was at ${devUrl}, but nothing answered there, and it ${quiet}, so Velk stopped it.`
    : `${command} ${quiet}, so Velk stopped it.`;
}

/** Records a failed start and stops what is left of the server; its output stays readable in the log. */
async function fail(text: string): Promise<void> {
  const dev = appState.dev;
  dev.devError = text;
  dev.devProgress = '';
  dev.devStatus = 'failed';
  await commands.stopDevServer().catch(() => {});
}

/** Starts the server now unless it is already starting or running; resolves when the start has succeeded,
 * failed, or been overtaken. */
export async function ensureDevServer(): Promise<void> {
  const project = appState.site.project;
  const dev = appState.dev;
  if (!project?.hasAstro || dev.devStatus === 'running' || dev.devStatus === 'starting') return;
  const attempt = ++devAttempt;
  const pm = packageManager();
  dev.devStatus = 'starting';
  dev.devError = '';
  dev.devProgress = '';
  try {
    await commands.startDevServer(project.root, pm);
  } catch (error) {
    if (attempt !== devAttempt) return;
    const text = String(error);
    notify(text, noticeKind(text));
    return fail(text);
  }
  for (;;) {
    await sleep(DEV_POLL_MS);
    if (attempt !== devAttempt) return;
    let status: DevServerStatus;
    try {
      status = await commands.devServerStatus();
    } catch (error) {
      if (attempt === devAttempt) await fail(String(error));
      return;
    }
    if (attempt !== devAttempt) return;
    if (status.port !== null) dev.devUrl = `http://localhost:${status.port}`;
    if (status.state === 'starting') {
      dev.devProgress = status.lastLine ?? '';
    } else if (status.state === 'ready') {
      dev.devStatus = 'running';
      dev.devError = '';
      dev.devProgress = '';
      return;
    } else if (status.state === 'stopped') {
      dev.devStatus = 'off';
      dev.devProgress = '';
      return;
    } else {
      return fail(devFailureMessage(status, pm));
    }
  }
}

/** Stops the server and forgets its state; a start in progress gives up. */
export async function resetDevServer(): Promise<void> {
  devAttempt++;
  const stopped = commands.stopDevServer().catch(() => {});
  const dev = appState.dev;
  dev.devStatus = 'off';
  dev.devError = '';
  dev.devProgress = '';
  dev.devUrl = DEFAULT_DEV_URL;
  siteHooks.clearRouteMemory?.();
  await stopped;
}

/** Before another site opens in this window: the running start gives up and the server stops. Its address
 * stays until a reset, as the store's own rule says. */
export async function leaveDevServer(): Promise<void> {
  devAttempt++;
  await commands.stopDevServer().catch(() => {});
  const dev = appState.dev;
  dev.devStatus = 'off';
  dev.devError = '';
  dev.devProgress = '';
}

const STACK_FRAME = /^\s+at /;
const REPORT_LABEL = /^(hint|error reference|location|stack trace|caused by):$/i;
const WEB_ADDRESS = /^https?:\/\//i;

/** The one line of a failed sync worth showing. Stack frames (indented "at ...") never count, nor astro's
 * report labels ("Hint:", "Location:", ...) and its reference addresses. The line is the first that mentions an
 * error, else the message astro prints above its report's labels, else the first line; with the next line when
 * it ends in a colon, cut to 200 characters, and then the file and line astro's report gives under "Location:"
 * (below `root` when it lies there) when the line does not already name them. */
export function syncFailureLine(text: string, root?: string | null): string {
  const lines = text.split('\n').filter((line) => !STACK_FRAME.test(line)).map((line) => line.trim()).filter(Boolean);
  const labelAt = lines.findIndex((line) => REPORT_LABEL.test(line));
  const told = (line: string) => !REPORT_LABEL.test(line) && !WEB_ADDRESS.test(line);
  let at = lines.findIndex((line) => told(line) && line.toLowerCase().includes('error'));
  if (at < 0) at = labelAt > 0 ? labelAt - 1 : 0;
  let line = lines[at] ?? text.trim();
  if (line.endsWith(':') && at + 1 < lines.length && told(lines[at + 1])) line = `${line} ${lines[at + 1]}`;
  const locationAt = lines.findIndex((l) => /^location:$/i.test(l)) + 1;
  let location = locationAt > 0 && locationAt < lines.length ? lines[locationAt] : '';
  if (location && root) location = relativeTo(location, root) || location;
  line = line.slice(0, 200);
  return location && !line.includes(location) ? `${line} (${location})` : line;
}

/** Runs `astro sync` with the dev server stopped around it, then learns the content model again. */
export async function syncSchemas(): Promise<void> {
  const root = appState.site.project?.root;
  if (!root) return;
  const pm = packageManager();
  const wasRunning = appState.dev.devStatus === 'running' || appState.dev.devStatus === 'starting';
  appState.setStatus('Running astro sync...', 10 * 60_000);
  if (wasRunning) await resetDevServer();
  try {
    await commands.runAstroSync(root, pm);
    await siteHooks.loadContentModel?.();
    appState.setStatus('Field types updated from astro sync.', 4000);
  } catch (error) {
    const text = describeError(error);
    console.error(`astro sync failed:\n${text}`);
    appState.setStatus(`astro sync failed: ${syncFailureLine(text, root)}`, 10_000);
  } finally {
    if (wasRunning) void ensureDevServer();
  }
}

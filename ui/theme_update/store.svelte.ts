// The theme update of the open site: a daily check for a newer release with one notice per version, and the
// update itself as a strict sequence of core steps (prepare, write, install, build, commit) that can be undone
// until the site is published. The site's preview server is stopped around every step that changes files.
import { commands } from '../lib/commands';
import { describeError, notify } from '../shell/notices';
import { withoutVerbatim } from '../shell/notices/texts';
import type { Applied, Latest, Preview, Theme } from '../lib/records';
import { prefs } from '../settings/prefs';
import { ensureDevServer, packageManager, resetDevServer } from '../site/dev-server';
import { siteHooks } from '../site/hooks';
import { reloadRewritten } from '../workspace/outside-changes';
import { relearnProject } from '../workspace/project-actions';
import { siteChoices } from '../site/site-choices.svelte';
import { workspace } from '../workspace/workspace.svelte';

export type ThemeStep =
  | 'idle' | 'preparing' | 'preview' | 'writing' | 'installing' | 'building' | 'finishing' | 'done' | 'undoing'
  | 'undone' | 'failed';

/** The steps during which the dialog cannot be closed. */
export const BUSY_STEPS: readonly ThemeStep[] = ['writing', 'installing', 'building', 'finishing', 'undoing'];

/** How long the preview server gets to let go of the site's files after it is told to stop. */
export const PREVIEW_STOP_MS = 800;
/** How long the notices of this module stay. */
export const THEME_NOTICE_MS = 12_000;

export const CHECKED_KEY = 'themeUpdateChecked';
export const TOLD_KEY = 'themeUpdateTold';

export const KEPT_NOTICE =
  'The update is still in the site, uncommitted. Undo it from Settings > Site, or fix it before you publish.';

class ThemeUpdateState {
  theme = $state.raw<Theme | null>(null);
  latest = $state.raw<Latest | null>(null);
  checking = $state(false);
  checkError = $state('');
  open = $state(false);
  step = $state<ThemeStep>('idle');
  preview = $state.raw<Preview | null>(null);
  applied = $state.raw<Applied | null>(null);
  committed = $state(false);
  error = $state('');
  failedAfterWrite = $state(false);
  failedAt = $state<ThemeStep>('idle');
}

export const themeUpdate = new ThemeUpdateState();

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const rootNow = (): string | null => workspace.site.project?.root || null;
const choice = (): string | null => siteChoices.choices.theme ?? null;

/** A failed command as the user reads it. */
export function errorText(error: unknown): string {
  const text = describeError(error).trim();
  return text || String(error);
}

/** A failed install or build: its own last output lines, shown as they came. The file-error wording would turn
 * a build's "no such file or directory" into a sentence about a missing note and hide the output. */
function stepErrorText(error: unknown): string {
  const text = withoutVerbatim(String(error instanceof Error ? error.message : error)).trim();
  return text || errorText(error);
}

/** The UTC date of today as "YYYY-MM-DD". */
const today = () => new Date().toISOString().slice(0, 10);

function perSite(key: string): Record<string, string> {
  const value = prefs.getPref<unknown>(key);
  return value && typeof value === 'object' && !Array.isArray(value) ? { ...(value as Record<string, string>) } : {};
}

/** Detects the open site's theme; a detection error counts as no theme. */
export async function refreshTheme(): Promise<Theme | null> {
  themeUpdate.theme = null;
  themeUpdate.latest = null;
  themeUpdate.checkError = '';
  const root = rootNow();
  if (!root) return null;
  let theme: Theme | null;
  try {
    theme = await commands.themeDetect(root, choice());
  } catch {
    theme = null;
  }
  // A site opened meanwhile has its own detection under way.
  if (rootNow() !== root) return null;
  themeUpdate.theme = theme;
  return theme;
}

/** Asks for the theme's newest release and records today as this site's check date. */
export async function checkTheme(): Promise<Latest | null> {
  const root = rootNow();
  if (!root || !themeUpdate.theme) return null;
  themeUpdate.checking = true;
  themeUpdate.checkError = '';
  void prefs.patchPrefs({ [CHECKED_KEY]: { ...perSite(CHECKED_KEY), [root]: today() } });
  try {
    themeUpdate.latest = await commands.themeCheck(root, choice());
    return themeUpdate.latest;
  } catch (error) {
    themeUpdate.latest = null;
    themeUpdate.checkError = errorText(error);
    return null;
  } finally {
    themeUpdate.checking = false;
  }
}

/** After a site opens: offers Undo again for an update a restart cut short, and once a day checks for a newer
 * release, telling the user once per version. */
export async function checkThemeOnOpen(): Promise<void> {
  const root = rootNow();
  const theme = await refreshTheme();
  if (!root || rootNow() !== root) return;
  await offerPendingUndo(root);
  if (!theme) return;
  if (perSite(CHECKED_KEY)[root] === today()) return;
  const latest = await checkTheme();
  if (!latest?.newer || rootNow() !== root) return;
  const told = perSite(TOLD_KEY);
  if (told[root] === latest.latest) return;
  void prefs.patchPrefs({ [TOLD_KEY]: { ...told, [root]: latest.latest } });
  notify(`${theme.name} ${latest.latest} is out. Update it from Settings > Site.`, 'info', THEME_NOTICE_MS);
}

/** An update that was written but neither finished nor undone when Velk last ended stays undoable. */
async function offerPendingUndo(root: string): Promise<void> {
  let pending: Applied | null;
  try {
    pending = await commands.themePending(root);
  } catch {
    pending = null;
  }
  if (!pending || rootNow() !== root || themeUpdate.applied) return;
  themeUpdate.applied = pending;
  themeUpdate.committed = false;
  notify(KEPT_NOTICE, 'warn', THEME_NOTICE_MS);
}

/** Stops the preview server when it runs and gives it time to let go; answers whether it ran. */
async function stopPreview(): Promise<boolean> {
  const status = workspace.dev.devStatus;
  if (status !== 'running' && status !== 'starting') return false;
  await resetDevServer();
  await sleep(PREVIEW_STOP_MS);
  return true;
}

/** Open tabs of the files the update rewrote show the text on disk; an edited one becomes a conflict. */
function reloadTouched(applied: Applied): void {
  reloadRewritten([...applied.touched, ...applied.added]);
}

/** Downloads the new release and works out what updating would change, shown in the dialog. */
export async function prepareThemeUpdate(): Promise<void> {
  const root = rootNow();
  if (!root || !themeUpdate.theme) return;
  themeUpdate.open = true;
  themeUpdate.step = 'preparing';
  themeUpdate.error = '';
  themeUpdate.preview = null;
  themeUpdate.failedAfterWrite = false;
  try {
    themeUpdate.preview = await commands.themePrepare(root, choice(), workspace.vault.contentRoot);
    themeUpdate.step = 'preview';
  } catch (error) {
    themeUpdate.error = errorText(error);
    themeUpdate.step = 'failed';
  }
}

/** Writes the prepared update, installs, builds and commits it. */
export async function applyThemeUpdate(): Promise<void> {
  const root = rootNow();
  if (!root || themeUpdate.step !== 'preview') return;
  const pm = packageManager();
  themeUpdate.error = '';
  themeUpdate.applied = null;
  // The step moves on before the preview server is stopped, so a second click on the button cannot start a
  // second update while the first waits for the server.
  themeUpdate.step = 'writing';
  const wasRunning = await stopPreview();
  try {
    const applied = await commands.themeApply(root);
    themeUpdate.applied = applied;
    themeUpdate.committed = false;
    reloadTouched(applied);
    themeUpdate.step = 'installing';
    await runStep(root, pm, 'install');
    themeUpdate.step = 'building';
    await runStep(root, pm, 'build');
    themeUpdate.step = 'finishing';
    const finished = await commands.themeFinish(root, applied.touched, applied.added, `Update ${applied.theme} to ${applied.to}`);
    themeUpdate.applied = { ...applied, touched: finished.touched, added: finished.added };
    themeUpdate.committed = true;
    themeUpdate.step = 'done';
    if (themeUpdate.theme) themeUpdate.theme = { ...themeUpdate.theme, version: applied.to };
    if (themeUpdate.latest) themeUpdate.latest = { ...themeUpdate.latest, current: applied.to, newer: false };
    await relearnProject();
  } catch (error) {
    themeUpdate.failedAfterWrite = themeUpdate.applied !== null;
    themeUpdate.failedAt = themeUpdate.step;
    themeUpdate.error = error instanceof StepError ? error.text : errorText(error);
    themeUpdate.step = 'failed';
  } finally {
    if (wasRunning) void ensureDevServer();
  }
}

class StepError extends Error {
  constructor(readonly text: string) {
    super(text);
  }
}

async function runStep(root: string, pm: string, step: 'install' | 'build'): Promise<string> {
  try {
    return await commands.themeRun(root, pm, step);
  } catch (error) {
    throw new StepError(stepErrorText(error));
  }
}

/** Puts the theme's files back as they were before the update and reinstalls its dependencies. */
export async function undoThemeUpdate(): Promise<void> {
  const root = rootNow();
  const applied = themeUpdate.applied;
  if (!root || !applied) return;
  const pm = packageManager();
  themeUpdate.open = true;
  themeUpdate.step = 'undoing';
  themeUpdate.error = '';
  const wasRunning = await stopPreview();
  try {
    try {
      await commands.themeUndo({
        root, before: applied.before, touched: applied.touched, added: applied.added, committed: themeUpdate.committed,
        message: `Undo the ${applied.theme} ${applied.to} update`,
      });
    } catch (error) {
      themeUpdate.failedAt = 'undoing';
      themeUpdate.error = errorText(error);
      themeUpdate.step = 'failed';
      return;
    }
    themeUpdate.applied = null;
    themeUpdate.failedAfterWrite = false;
    themeUpdate.step = 'undone';
    reloadTouched(applied);
    try {
      await commands.themeRun(root, pm, 'install');
    } catch (error) {
      themeUpdate.error = `The theme is back as it was, but installing its dependencies failed:\n${stepErrorText(error)}`;
    }
    await refreshTheme();
    await relearnProject();
  } finally {
    if (wasRunning) void ensureDevServer();
  }
}

/** Forgets the update of the site that was open: the dialog closes and nothing is left to undo. */
export function resetThemeUpdate(): void {
  themeUpdate.open = false;
  themeUpdate.step = 'idle';
  themeUpdate.preview = null;
  themeUpdate.applied = null;
  themeUpdate.committed = false;
  themeUpdate.error = '';
  themeUpdate.failedAfterWrite = false;
  themeUpdate.failedAt = 'idle';
}

/** After a publish the update is online and can no longer be undone from here. */
export function forgetThemeUndo(): void {
  if (themeUpdate.step === 'done' || themeUpdate.step === 'undone') resetThemeUpdate();
  themeUpdate.applied = null;
}

/** Leaves a failed update's files in the site for someone to fix; Undo stays offered in Settings. */
export function keepFailedThemeUpdate(): void {
  themeUpdate.open = false;
  notify(KEPT_NOTICE, 'warn', THEME_NOTICE_MS);
}

/** Closes the dialog unless a step that changes files runs; an update not started is dropped. */
export function closeThemeUpdate(): void {
  if (BUSY_STEPS.includes(themeUpdate.step)) return;
  themeUpdate.open = false;
  if (themeUpdate.step === 'preview' || themeUpdate.step === 'preparing') themeUpdate.step = 'idle';
}

siteHooks.forgetThemeUndo = forgetThemeUndo;


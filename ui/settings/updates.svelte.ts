// The update check. Velk on Linux reads the release feed (through the core) and points to the download page;
// it never downloads or installs anything itself.
import { commands } from '../lib/commands';
import { notify, type NoticeKind } from '../shell/notices';
import type { AppLinks, UpdateOffer } from '../lib/records';
import { prefs } from './prefs';

/** How long a quiet check at start waits after the last check. */
export const CHECK_INTERVAL_MS = 24 * 60 * 60 * 1000;

/** What the updater needs of the rest of the program. */
export interface UpdaterDeps {
  check(): Promise<UpdateOffer | null>;
  canSelfUpdate(): Promise<boolean>;
  links(): Promise<AppLinks>;
  openUrl(url: string): Promise<unknown>;
  lastCheck(): unknown;
  setLastCheck(ms: number): void;
  notify(text: string, kind: NoticeKind): void;
  now(): number;
}

export class Updater {
  /** The release on offer. */
  available = $state.raw<{ version: string; notes: string } | null>(null);
  checking = $state(false);
  upToDate = $state(false);
  /** Whether this installation could replace itself; never on Linux, so an offer leads to the download page. */
  selfUpdate = $state(true);
  #deps: UpdaterDeps;
  #canSelfUpdate: Promise<boolean> | null = null;
  #links: Promise<AppLinks> | null = null;

  constructor(deps: UpdaterDeps) {
    this.#deps = deps;
  }

  /** Checks the feed. A reporting check says when there is nothing new or the check failed; a quiet one stays
   * silent. One check at a time. */
  async check(report: boolean): Promise<void> {
    if (this.checking) return;
    this.checking = true;
    try {
      let offer: UpdateOffer | null;
      try {
        offer = await this.#deps.check();
      } finally {
        this.#deps.setLastCheck(this.#deps.now());
      }
      this.upToDate = offer === null;
      if (offer === null) {
        if (report) this.#deps.notify('Velk is up to date.', 'success');
        return;
      }
      this.selfUpdate = await this.#selfUpdate();
      this.available = { version: offer.version, notes: offer.notes.trim() };
    } catch (error) {
      if (report) this.#deps.notify(`Could not check for updates: ${String(error)}`, 'error');
    } finally {
      this.checking = false;
    }
  }

  /** The quiet check at start, unless the last check was less than a day ago. A last check stamped in the
   * future (the clock was put back) does not count, or it would hold the checks off until that time. */
  checkOnStart(): Promise<void> {
    const last = this.#deps.lastCheck();
    const since = this.#deps.now() - (typeof last === 'number' ? last : Number.NaN);
    if (since >= 0 && since < CHECK_INTERVAL_MS) return Promise.resolve();
    return this.check(false);
  }

  /** "Later": the offer goes until the next check. */
  dismiss(): void {
    this.available = null;
  }

  /** The product's pages, as the build set them. */
  links(): Promise<AppLinks> {
    this.#links ??= this.#deps.links().catch((error) => {
      this.#links = null;
      throw error;
    });
    return this.#links;
  }

  /** Opens one of the product's pages in the browser; a failure is shown as a notice. */
  async openPage(page: keyof AppLinks): Promise<void> {
    let url = '';
    try {
      url = (await this.links())[page];
      await this.#deps.openUrl(url);
    } catch (error) {
      this.#deps.notify(`Could not open ${url || page}: ${String(error)}`, 'error');
    }
  }

  #selfUpdate(): Promise<boolean> {
    this.#canSelfUpdate ??= this.#deps.canSelfUpdate().then((can) => can === true, () => false);
    return this.#canSelfUpdate;
  }
}

export const updater = new Updater({
  check: () => commands.checkForUpdate(),
  canSelfUpdate: () => commands.canSelfUpdate(),
  links: () => commands.appLinks(),
  openUrl: (url) => commands.openUrl(url),
  lastCheck: () => prefs.getPref('updateLastCheck'),
  setLastCheck: (ms) => void prefs.patchPrefs({ updateLastCheck: ms }),
  notify: (text, kind) => void notify(text, kind),
  now: () => Date.now(),
});

/** The quiet check when the interface is ready. */
export const checkForUpdatesOnStart = (): Promise<void> => updater.checkOnStart();
/** The `check-for-updates` command: a check that reports. */
export const checkForUpdates = (): Promise<void> => updater.check(true);
export const dismissUpdate = (): void => updater.dismiss();
export const openDownloadPage = (): Promise<void> => updater.openPage('download');

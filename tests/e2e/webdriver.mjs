// A thin WebDriver client for WebKitWebDriver driving the real velk, plus the process plumbing the
// end-to-end tests share. The protocol is plain HTTP and JSON.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

export const velkBinary = process.env.VELK_BIN;
const driverBinary = process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/** Processes whose parent is `pid`, read from /proc. */
/** The processes whose `/proc` file `file` ("cmdline", "environ") holds `text`. */
export function processesWhose(file, text) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readFileSync(`/proc/${entry}/${file}`, 'latin1').includes(text)) found.push(Number(entry));
    } catch {
      // Gone while we looked, or not ours to read.
    }
  }
  return found;
}

/** The processes started for the session whose home is `home`, whoever their parent is now: they carry its
 * data folder in their environment. */
const processesWithHome = (home) => processesWhose('environ', `XDG_DATA_HOME=${join(home, 'data')}\0`);

export function childPids(pid) {
  const children = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The command name may hold spaces and parentheses: the fields start after the last ")".
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) children.push(Number(entry));
    } catch {
      // Gone while we looked.
    }
  }
  return children;
}

export function isRunning(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

/** Waits for `condition` to hold. How soon it holds is no pass condition (the benchmarks time that): the
 * limit only ends a wait for what never comes, on a machine that may be busy with other work. */
export async function waitFor(condition, { timeout = 30000, interval = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

/** One WebKitWebDriver with one session on a fresh velk, its data folders in a temporary directory. */
export class Session {
  static CONTROL = '\uE009';
  static SHIFT = '\uE008';
  static ENTER = '\uE007';
  static ESCAPE = '\uE00C';

  /** `files` seeds the temporary home: paths relative to it, mapped to their text; `args` go to velk after
   * `--automation`; `home` reuses the home of an earlier session (a restart); `env` adds to the environment
   * (another DISPLAY, say); `binary` runs another velk than VELK_BIN (a benchmark's baseline). */
  static async start({ files = {}, args = [], home = mkdtempSync(join(tmpdir(), 'velk-e2e-')), env = {}, binary = velkBinary } = {}) {
    if (!binary) throw new Error('VELK_BIN must name the velk executable');
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(dirname(join(home, path)), { recursive: true });
      writeFileSync(join(home, path), text);
    }
    const port = await freePort();
    const driver = spawn(driverBinary, [`--port=${port}`, '--host=127.0.0.1'], {
      env: {
        ...process.env,
        XDG_DATA_HOME: join(home, 'data'),
        XDG_CONFIG_HOME: join(home, 'config'),
        XDG_CACHE_HOME: join(home, 'cache'),
        WEBKIT_DISABLE_DMABUF_RENDERER: '1',
        NO_AT_BRIDGE: '1',
        // The update check at start asks a closed loopback port unless a test names its own feed: tests never
        // reach the internet.
        VELK_TEST_UPDATE_FEED: process.env.VELK_TEST_UPDATE_FEED ?? 'https://127.0.0.1:1/latest.json',
        ...env,
      },
      stdio: ['ignore', 'inherit', 'inherit'],
    });
    const session = new Session(driver, `http://127.0.0.1:${port}`, home);
    await waitFor(() => session.#ready(), { what: 'WebKitWebDriver to listen' });
    const created = await session.#request('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } },
      },
    });
    session.id = created.sessionId;
    session.velkPid = await waitFor(() => childPids(driver.pid).find((pid) => isRunning(pid)), {
      what: 'the velk process',
    });
    return session;
  }

  constructor(driver, base, home) {
    this.driver = driver;
    this.base = base;
    this.home = home;
  }

  async #ready() {
    try {
      const response = await fetch(`${this.base}/status`);
      return response.ok;
    } catch {
      return false;
    }
  }

  async #request(method, path, body) {
    const response = await fetch(`${this.base}${path}`, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const answer = await response.json();
    if (!response.ok) {
      const error = new Error(`${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
      error.webdriver = answer.value?.error;
      throw error;
    }
    return answer.value;
  }

  command(method, path, body) {
    return this.#request(method, `/session/${this.id}${path}`, body);
  }

  /** Runs `script` (a function body) in the page; its return value comes back. */
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  /** Runs `script` with a callback as its last argument; resolves with what the script passes to it. */
  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  /** The id of the first element matching `css`, or null. */
  async find(css) {
    try {
      const found = await this.command('POST', '/element', { using: 'css selector', value: css });
      return Object.values(found)[0];
    } catch (error) {
      // An element the page replaced while the driver looked at it (a diagram drawn again) is not there either.
      if (error.webdriver === 'no such element' || error.webdriver === 'stale element reference') return null;
      throw error;
    }
  }

  /** Clicks the first element matching `css` the way a person would (the driver moves the pointer there). */
  async click(css) {
    const id = await this.find(css);
    if (!id) throw new Error(`nothing matches ${css}`);
    await this.command('POST', `/element/${id}/click`, {});
  }

  /** Presses keys as a person would: each item is a key held with the `modifiers` given (WebDriver key codes,
   * such as Session.CONTROL), or plain text typed key by key. */
  async press(keys, modifiers = []) {
    const actions = [];
    for (const m of modifiers) actions.push({ type: 'keyDown', value: m });
    for (const key of [...keys]) actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
    for (const m of [...modifiers].reverse()) actions.push({ type: 'keyUp', value: m });
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.command('DELETE', '/actions');
  }

  windowRect() {
    return this.command('GET', '/window/rect');
  }

  closeWindow() {
    return this.command('DELETE', '/window');
  }

  /** Ends the session; `keepHome` leaves its home for a restart. */
  async stop({ keepHome = false } = {}) {
    // WebKit's own processes outlive velk for a moment and may still write into the home, also when velk
    // itself has already ended and left them to another parent.
    const processes = [...new Set([...(this.velkPid ? [this.velkPid, ...childPids(this.velkPid)] : []), ...processesWithHome(this.home)])];
    try {
      if (this.id) await this.#request('DELETE', `/session/${this.id}`);
    } catch {
      // The session ends with the window; nothing to clean up then.
    }
    this.driver.kill('SIGTERM');
    await new Promise((resolve) => (this.driver.exitCode !== null ? resolve() : this.driver.once('exit', resolve)));
    await waitFor(() => !processes.some(isRunning), { what: 'velk to exit' }).catch(() => {});
    if (!keepHome) rmSync(this.home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

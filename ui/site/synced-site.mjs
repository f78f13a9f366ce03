// A small Astro site in a temporary folder, synced with the pinned astro of the site fixtures, for tests that
// need the collection schemas Astro itself generates. The schemas are read back through velk-cmd.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const fixtureModules = resolve(here, '../../tests/site/fixtures/node_modules');
const velkCmd = process.env.VELK_CMD || resolve(here, '../../build/velk-cmd');

export function makeSyncedSite(files) {
  if (!existsSync(join(fixtureModules, 'astro/package.json')))
    throw new Error('the astro fixture is missing: run scripts/install-deps.sh');
  const root = mkdtempSync(join(tmpdir(), 'velk-synced-site-'));
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, rel)), { recursive: true });
    writeFileSync(join(root, rel), text);
  }
  symlinkSync(fixtureModules, join(root, 'node_modules'));
  execFileSync(process.execPath, [join(root, 'node_modules/astro/astro.js'), 'sync'], {
    cwd: root, stdio: 'pipe', timeout: 170_000, env: { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' },
  });
  return root;
}

export function readAstroSchemas(root) {
  const lines = execFileSync(velkCmd, ['--grant', root, 'list_vault', JSON.stringify({ path: root }),
    'read_astro_schemas', JSON.stringify({ projectRoot: root })], { encoding: 'utf8' }).trim().split('\n');
  return JSON.parse(lines[lines.length - 1]);
}

export const siteText = (root, rel) => readFileSync(join(root, rel), 'utf8');
export const siteFileExists = (root, rel) => existsSync(resolve(root, rel));

export function touchLater(root, rel, seconds) {
  const later = new Date(Date.now() + seconds * 1000);
  utimesSync(join(root, rel), later, later);
}

export const removeSite = (root) => rmSync(root, { recursive: true, force: true });

/** A file of the repository, by its path from the repository's root. */
export const repoText = (rel) => readFileSync(resolve(here, '../..', rel), 'utf8');

import { describe, expect, it, vi } from 'vitest';
import { createCommands, type Invoke } from './commands';

function fake(answer: unknown = null) {
  const invoke = vi.fn<Invoke>(async () => answer);
  return { invoke, client: createCommands(invoke) as unknown as Record<string, (...a: unknown[]) => Promise<unknown>> };
}

const bytes = new Uint8Array([0, 1, 254, 255]);
const b64 = 'AAH+/w==';

// [client function, its arguments, command name, argument object sent]
const table: [string, unknown[], string, Record<string, unknown>][] = [
  ['prefsGet', [], 'prefs_get', {}],
  ['prefsSet', [{ a: 1 }], 'prefs_set', { value: { a: 1 } }],
  ['openUrl', ['https://x.dev'], 'open_url', { url: 'https://x.dev' }],
  ['revealInExplorer', ['/v/a.md'], 'reveal_in_explorer', { path: '/v/a.md' }],
  ['openTerminal', ['/v', '  kitty '], 'open_terminal', { dir: '/v', app: 'kitty' }],
  ['startupVault', [], 'startup_vault', {}],
  ['openNewInstance', ['/v'], 'open_new_instance', { vault: '/v' }],
  ['revealWindow', [], 'reveal_window', {}],
  ['saveCrashReport', [{ m: 'x' }], 'save_crash_report', { value: { m: 'x' } }],
  ['canSelfUpdate', [], 'can_self_update', {}],
  ['listVault', ['/v', true], 'list_vault', { path: '/v', includeHidden: true }],
  ['scanNotes', ['/v'], 'scan_notes', { vault: '/v' }],
  ['readNotes', ['/v'], 'read_notes', { vault: '/v' }],
  ['readNote', ['/v', '/v/a.md'], 'read_note', { vault: '/v', path: '/v/a.md' }],
  ['writeNote', ['/v', 'a.md', 'x'], 'write_note', { vault: '/v', path: 'a.md', content: 'x' }],
  ['recreateNote', ['/v', 'a.md', 'x'], 'recreate_note', { vault: '/v', path: 'a.md', content: 'x' }],
  ['createNoteFile', ['/v', 'a.md', 'x'], 'create_note_file', { vault: '/v', path: 'a.md', content: 'x' }],
  ['createNote', ['/v', 'A'], 'create_note', { vault: '/v', name: 'A' }],
  [
    'createNoteAt',
    [{ vault: '/v', folder: 'blog', slug: 's', fileOrganization: 'flat', indexFileName: 'index', content: 'c', nest: true }],
    'create_note_at',
    {
      vault: '/v', folder: 'blog', slug: 's', fileOrganization: 'flat', indexFileName: 'index', content: 'c',
      extension: null, collectionFolder: null, nest: true, keepName: null,
    },
  ],
  ['renameNote', ['/v', 'a.md', 'b'], 'rename_note', { vault: '/v', path: 'a.md', newSlug: 'b' }],
  ['renameFolder', ['/v', 'd', 'e'], 'rename_folder', { vault: '/v', path: 'd', newName: 'e' }],
  ['createFolder', ['/v', 'd', 'e'], 'create_folder', { vault: '/v', relDir: 'd', name: 'e' }],
  ['trashPath', ['/v', 'a.md'], 'trash_path', { vault: '/v', path: 'a.md' }],
  ['findFolderNoteRepairs', ['/v', 'index'], 'find_folder_note_repairs', { vault: '/v', indexFileName: 'index' }],
  ['repairFolderNote', ['/v', 'd', 'index'], 'repair_folder_note', { vault: '/v', folder: 'd', indexFileName: 'index' }],
  ['readDataFile', ['/v', 'd.json'], 'read_data_file', { vault: '/v', relPath: 'd.json' }],
  ['writeDataFile', ['/v', 'd.json', '{}'], 'write_data_file', { vault: '/v', relPath: 'd.json', content: '{}' }],
  ['writeTextFile', ['/v', 'a.css', 'x'], 'write_text_file', { vault: '/v', path: 'a.css', content: 'x', projectRoot: null }],
  ['writeBinaryFile', ['/v', 'img', 'a.png', bytes], 'write_binary_file', { vault: '/v', relDir: 'img', name: 'a.png', bytes: b64 }],
  ['pathExists', ['/v'], 'path_exists', { path: '/v' }],
  ['readVelkJson', ['/v', 'config.json'], 'read_velk_json', { vault: '/v', relPath: 'config.json' }],
  ['writeVelkJson', ['/v', 'config.json', { a: 1 }], 'write_velk_json', { vault: '/v', relPath: 'config.json', updates: { a: 1 } }],
  ['saveRecoveryData', [{ a: 1 }], 'save_recovery_data', { value: { a: 1 } }],
  ['listRecoveryData', [], 'list_recovery_data', {}],
  ['clearRecoveryData', ['/v/a.md'], 'clear_recovery_data', { originalPath: '/v/a.md' }],
  ['updateFrontmatterValue', ['/v', 'a.md', 'k', [1]], 'update_frontmatter_value', { vault: '/v', path: 'a.md', key: 'k', value: [1] }],
  ['watchVault', ['/v'], 'watch_vault', { vault: '/v' }],
  ['unwatchVault', [], 'unwatch_vault', {}],
  ['scanLinks', ['/v'], 'scan_links', { vault: '/v' }],
  ['rewriteLinks', ['/v', 'a.md', 'b.md'], 'rewrite_links', { vault: '/v', oldRel: 'a.md', newRel: 'b.md' }],
  ['listTags', ['/v'], 'list_tags', { vault: '/v' }],
  ['renameTag', ['/v', 'a', 'b'], 'rename_tag', { vault: '/v', from: 'a', to: 'b' }],
  ['searchNotes', ['/v', 'q', 50], 'search_notes', { vault: '/v', query: 'q', limit: 50 }],
  ['spellCheck', [['a', 'b']], 'spell_check', { words: ['a', 'b'] }],
  ['spellSuggest', ['teh'], 'spell_suggest', { word: 'teh' }],
  ['spellAdd', ['velk'], 'spell_add', { word: 'velk' }],
  ['spellUserWords', [], 'spell_user_words', {}],
  ['spellRemove', ['velk'], 'spell_remove', { word: 'velk' }],
  ['downloadImage', ['/v', 'img', 'cat', 'https://x/c.png'], 'download_image', { vault: '/v', relDir: 'img', nameHint: 'cat', url: 'https://x/c.png' }],
  ['importImage', ['/v', 'img', 'cat', '/tmp/c.png'], 'import_image', { vault: '/v', relDir: 'img', nameHint: 'cat', sourceAbs: '/tmp/c.png' }],
  ['overwriteImage', ['/v', 'img/a.png', bytes], 'overwrite_image', { vault: '/v', path: 'img/a.png', bytes: b64 }],
  [
    'searchStockImages',
    [{ provider: 'pexels', query: 'sea', page: 2, orientation: 'any', apiKey: 'k', proxy: '', extra: 1 }],
    'search_stock_images',
    { provider: 'pexels', query: 'sea', page: 2, orientation: 'any', apiKey: 'k', proxy: '' },
  ],
  ['snippetsDir', ['/v'], 'snippets_dir', { vault: '/v' }],
  ['listCssSnippets', ['/v', { a: true }], 'list_css_snippets', { vault: '/v', overrides: { a: true } }],
  ['listStylesheets', ['/v', '/p'], 'list_stylesheets', { vault: '/v', projectRoot: '/p' }],
  ['startDevServer', ['/p', 'npm'], 'start_dev_server', { root: '/p', packageManager: 'npm' }],
  ['devServerStatus', [], 'dev_server_status', {}],
  ['stopDevServer', [], 'stop_dev_server', {}],
  ['reapOrphanDevServer', [], 'reap_orphan_dev_server', {}],
  ['devServerLog', [], 'dev_server_log', {}],
  ['runAstroSync', ['/p', 'pnpm'], 'run_astro_sync', { root: '/p', packageManager: 'pnpm' }],
  ['gitStatus', ['/p'], 'git_status', { root: '/p', content: null }],
  ['gitSync', ['/p', 'msg', ['a.md']], 'git_sync', { root: '/p', message: 'msg', only: ['a.md'] }],
  ['gitPull', ['/p'], 'git_pull', { root: '/p' }],
  ['gitRemoteStatus', ['/p', false], 'git_remote_status', { root: '/p', fetch: false }],
  ['resolveContentRoot', ['/p'], 'resolve_content_root', { dir: '/p' }],
  ['detectProject', ['/v'], 'detect_project', { vault: '/v' }],
  ['learnProject', ['/v', '/p'], 'learn_project', { vault: '/v', projectRoot: '/p' }],
  ['readAstroSchemas', ['/p'], 'read_astro_schemas', { projectRoot: '/p' }],
  ['scanComponents', ['/p'], 'scan_components', { projectRoot: '/p', componentsDir: null }],
  ['resolveSiteConfigs', ['/v', '/p'], 'resolve_site_configs', { vault: '/v', projectRoot: '/p', configFileRel: null }],
  ['scanSiteConfig', ['/p/c.ts'], 'scan_site_config', { path: '/p/c.ts' }],
  ['patchSiteConfig', ['/p/c.ts', 'k', 'v', 'string'], 'patch_site_config', { path: '/p/c.ts', key: 'k', value: 'v', valueKind: 'string' }],
  ['probeRoutes', ['http://localhost:4321', ['/a']], 'probe_routes', { base: 'http://localhost:4321', routes: ['/a'] }],
  ['themeDetect', ['/p'], 'theme_detect', { root: '/p', choice: null }],
  ['themeCheck', ['/p', 'x'], 'theme_check', { root: '/p', choice: 'x' }],
  ['themePrepare', ['/p', undefined, 'src/content'], 'theme_prepare', { root: '/p', choice: null, content: 'src/content' }],
  ['themeApply', ['/p'], 'theme_apply', { root: '/p' }],
  ['themeRun', ['/p', 'npm', 'build'], 'theme_run', { root: '/p', packageManager: 'npm', step: 'build' }],
  ['themeFinish', ['/p', ['a'], ['b'], 'm'], 'theme_finish', { root: '/p', touched: ['a'], added: ['b'], message: 'm' }],
  [
    'themeUndo',
    [{ root: '/p', before: 'abc', touched: ['a'], added: [], committed: true, message: 'm' }],
    'theme_undo',
    { root: '/p', before: 'abc', touched: ['a'], added: [], committed: true, message: 'm' },
  ],
];

describe('command client', () => {
  it('has exactly one function per command of the core', () => {
    const { client } = fake();
    // read_file_bytes answers bytes, so it has its own test below.
    const commands = [...table.map(([, , cmd]) => cmd), 'read_file_bytes'];
    expect(new Set(commands).size).toBe(82);
    expect(Object.keys(client).sort()).toEqual([...table.map(([fn]) => fn), 'readFileBytes'].sort());
  });

  it.each(table)('%s sends %s with its camelCase keys', async (fn, args, cmd, payload) => {
    const { invoke, client } = fake();
    await client[fn](...args);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls[0][0]).toBe(cmd);
    expect(invoke.mock.calls[0][1]).toStrictEqual(payload);
    // The bridge carries JSON text: nothing may be lost on the way.
    expect(JSON.parse(JSON.stringify(invoke.mock.calls[0][1]))).toStrictEqual(payload);
  });

  it.each([
    ['openTerminal', ['/v', '   '], { dir: '/v', app: null }],
    ['openTerminal', ['/v'], { dir: '/v', app: null }],
    ['listVault', ['/v'], { path: '/v', includeHidden: false }],
    ['listVault', ['/v', null], { path: '/v', includeHidden: false }],
    ['openNewInstance', [], { vault: null }],
    ['gitSync', ['/p', 'm'], { root: '/p', message: 'm', only: null }],
    ['writeTextFile', ['/v', 'a.css', 'x', '/p'], { vault: '/v', path: 'a.css', content: 'x', projectRoot: '/p' }],
  ])('%s fills in what the caller leaves out', async (fn, args, payload) => {
    const { invoke, client } = fake();
    await client[fn](...args);
    expect(invoke.mock.calls[0][1]).toStrictEqual(payload);
  });

  it('decodes the base64 answer of read_file_bytes into bytes', async () => {
    const { invoke, client } = fake(b64);
    const answer = await client.readFileBytes('/v', 'img/a.png');
    expect(invoke).toHaveBeenCalledWith('read_file_bytes', { vault: '/v', path: 'img/a.png', projectRoot: null });
    expect(Array.from(answer as Uint8Array)).toEqual([0, 1, 254, 255]);
  });

  it('sends large byte arrays as base64 text that decodes to the same bytes', async () => {
    const big = new Uint8Array(100_000).map((_, i) => (i * 7) % 256);
    const { invoke, client } = fake();
    await client.overwriteImage('/v', 'a.png', big);
    const sent = (invoke.mock.calls[0][1] as { bytes: string }).bytes;
    expect(typeof sent).toBe('string');
    expect(Uint8Array.from(atob(sent), (c) => c.charCodeAt(0))).toEqual(big);
  });

  it('rejects with the core message unchanged', async () => {
    const message = 'invalid args `limit` for command `search_notes`: expected u32';
    const client = createCommands(() => Promise.reject(message));
    await expect(client.searchNotes('/v', 'q', 5)).rejects.toBe(message);
    await expect(client.readFileBytes('/v', 'a.png')).rejects.toBe(message);
  });

  it('answers what the core answered', async () => {
    const { client } = fake([{ tag: 'a', count: 2 }]);
    await expect(client.listTags('/v')).resolves.toEqual([{ tag: 'a', count: 2 }]);
  });
});

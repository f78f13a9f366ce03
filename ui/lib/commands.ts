// The command client: one typed function per core command, all through one invoke. Every function answers
// the invoke's promise, which rejects with the core's message unchanged. An optional argument the caller
// leaves out is sent as null.
import { invoke as bridgeInvoke } from './bridge';
import { base64ToBytes, bytesToBase64 } from './base64';
import { schemeBytes, TEXT_ARGUMENT, type ByteChannel, type TextBody, type TextCommand } from './byte-route';
import type * as R from './records';

export { TEXT_ARGUMENT, type ByteChannel, type TextBody, type TextCommand };

/** The one entry to the core: a command name and its argument object. */
export type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

type Str = string | null | undefined;

/** `args` with `text` set at the command's text argument (a copy: the caller's objects stay as they were). */
export function withText(cmd: TextCommand, args: Record<string, unknown>, body: TextBody): Record<string, unknown> {
  // A byte-order mark the text begins with is part of it.
  const text = typeof body === 'string' ? body : new TextDecoder('utf-8', { ignoreBOM: true }).decode(body);
  const [key, inner] = TEXT_ARGUMENT[cmd] as readonly string[];
  if (inner === undefined) return { ...args, [key]: text };
  return { ...args, [key]: { ...(args[key] as Record<string, unknown>), [inner]: text } };
}

/** Bytes as base64 text through `invoke`, as velk-cmd and the tests' fakes take them. */
export function invokeBytes(invoke: Invoke): ByteChannel {
  return {
    read: async (cmd, args) => base64ToBytes((await invoke(cmd, args)) as string),
    write: <T>(cmd: string, args: Record<string, unknown>, bytes: Uint8Array) =>
      invoke(cmd, { ...args, bytes: bytesToBase64(bytes) }) as Promise<T>,
    text: <T>(cmd: TextCommand, args: Record<string, unknown>, text: TextBody) => invoke(cmd, withText(cmd, args, text)) as Promise<T>,
  };
}

/** Builds the command client over `invoke` (the bridge's in the app, a fake in tests); the binary
 * commands go through `bytes`. */
export function createCommands(invoke: Invoke, bytes: ByteChannel = invokeBytes(invoke)) {
  const call = <T>(cmd: string, args: Record<string, unknown> = {}) => invoke(cmd, args) as Promise<T>;
  const opt = (value: unknown) => value ?? null;

  return {
    // Application shell
    prefsGet: () => call<unknown>('prefs_get'),
    prefsSet: (value: unknown) => call<null>('prefs_set', { value }),
    openUrl: (url: string) => call<null>('open_url', { url }),
    revealInExplorer: (path: string) => call<null>('reveal_in_explorer', { path }),
    /** Sends `app` trimmed, or null when it is blank. */
    openTerminal: (dir: string, app?: Str) => call<string>('open_terminal', { dir, app: app?.trim() || null }),
    startupVault: () => call<string | null>('startup_vault'),
    openNewInstance: (vault?: Str) => call<null>('open_new_instance', { vault: opt(vault) }),
    revealWindow: () => call<null>('reveal_window'),
    saveCrashReport: (value: unknown) => call<null>('save_crash_report', { value }),
    canSelfUpdate: () => call<boolean>('can_self_update'),
    /** A release newer than this one, or null. */
    checkForUpdate: () => call<R.UpdateOffer | null>('check_for_update'),
    appLinks: () => call<R.AppLinks>('app_links'),

    // Vault and files
    /** Sends `includeHidden` false when the caller gives nothing. */
    listVault: (path: string, includeHidden?: boolean | null) =>
      call<R.Node[]>('list_vault', { path, includeHidden: includeHidden ?? false }),
    scanNotes: (vault: string) => call<R.NoteMeta[]>('scan_notes', { vault }),
    readNotes: (vault: string) => call<R.NoteText[]>('read_notes', { vault }),
    /** The notes' texts packed as bytes: only those changed since the answer `since` names, all for null. */
    readNoteTexts: (vault: string, since?: Str) => bytes.read('read_note_texts', { vault, since: opt(since) }),
    readNote: (vault: string, path: string) => call<string>('read_note', { vault, path }),
    /** An entry as the editor opens it: its text and the stamp of those bytes, which its next write hands back. */
    readEntry: (vault: string, path: string, projectRoot?: Str, lossy?: boolean | null) =>
      call<R.EntryText>('read_entry', { vault, path, projectRoot: opt(projectRoot), lossy: opt(lossy) }),
    /** With `expected` (a stamp), the write is refused when the file is not what it describes, and answers the
     * stamp of what it wrote. */
    writeNote: (vault: string, path: string, content: TextBody, expected?: Str) =>
      bytes.text<string | null>('write_note', { vault, path, expected: opt(expected) }, content),
    /** Saves a long note by its one change: `insert` replaces [from, to) of the editor's text of the file
     * `expected` describes, written with the file's line breaks and byte-order mark. Refused as `writeNote`. */
    writeNoteChange: (vault: string, path: string, insert: TextBody, expected: string,
      change: { from: number; to: number; crlf: boolean; bom: boolean }) =>
      bytes.text<string | null>('write_note_change', { vault, path, expected, ...change }, insert),
    recreateNote: (vault: string, path: string, content: TextBody, expected?: Str) =>
      bytes.text<string | null>('recreate_note', { vault, path, expected: opt(expected) }, content),
    createNoteFile: (vault: string, path: string, content: string) =>
      call<null>('create_note_file', { vault, path, content }),
    createNote: (vault: string, name: string) => call<string>('create_note', { vault, name }),
    createNoteAt: (a: {
      vault: string; folder: string; slug: string; fileOrganization: string; indexFileName: string; content: string;
      extension?: Str; collectionFolder?: boolean | null; nest?: boolean | null; keepName?: boolean | null;
    }) =>
      call<string>('create_note_at', {
        vault: a.vault, folder: a.folder, slug: a.slug, fileOrganization: a.fileOrganization,
        indexFileName: a.indexFileName, content: a.content, extension: opt(a.extension),
        collectionFolder: opt(a.collectionFolder), nest: opt(a.nest), keepName: opt(a.keepName),
      }),
    renameNote: (vault: string, path: string, newSlug: string) => call<string>('rename_note', { vault, path, newSlug }),
    renameFolder: (vault: string, path: string, newName: string) =>
      call<string>('rename_folder', { vault, path, newName }),
    createFolder: (vault: string, relDir: string, name: string) => call<string>('create_folder', { vault, relDir, name }),
    trashPath: (vault: string, path: string) => call<R.TrashResult>('trash_path', { vault, path }),
    findFolderNoteRepairs: (vault: string, indexFileName: string) =>
      call<R.FolderNoteRepair[]>('find_folder_note_repairs', { vault, indexFileName }),
    repairFolderNote: (vault: string, folder: string, indexFileName: string) =>
      call<string>('repair_folder_note', { vault, folder, indexFileName }),
    readDataFile: (vault: string, relPath: string) => call<string>('read_data_file', { vault, relPath }),
    writeDataFile: (vault: string, relPath: string, content: string) =>
      call<null>('write_data_file', { vault, relPath, content }),
    writeTextFile: (vault: string, path: string, content: TextBody, projectRoot?: Str, expected?: Str) =>
      bytes.text<string | null>('write_text_file', { vault, path, projectRoot: opt(projectRoot), expected: opt(expected) }, content),
    readFileBytes: (vault: string, path: string, projectRoot?: Str) =>
      bytes.read('read_file_bytes', { vault, path, projectRoot: opt(projectRoot) }),
    writeBinaryFile: (vault: string, relDir: string, name: string, data: Uint8Array) =>
      bytes.write<string>('write_binary_file', { vault, relDir, name }, data),
    pathExists: (path: string) => call<boolean>('path_exists', { path }),
    readVelkJson: (vault: string, relPath: string) => call<R.VelkJson>('read_velk_json', { vault, relPath }),
    writeVelkJson: (vault: string, relPath: string, updates: unknown) =>
      call<boolean>('write_velk_json', { vault, relPath, updates }),
    /** The copy's `content` goes as the text of the request; `now` sends it all through the bridge instead, as
     * the page's last act before it unloads. */
    saveRecoveryData: (value: { content: TextBody } & Record<string, unknown>, now = false) => {
      const { content, ...rest } = value;
      if (!now) return bytes.text<string>('save_recovery_data', { value: rest }, content);
      return call<string>('save_recovery_data', withText('save_recovery_data', { value: rest }, content));
    },
    listRecoveryData: () => call<unknown[]>('list_recovery_data'),
    clearRecoveryData: (originalPath: string, window: string | null = null) =>
      call<null>('clear_recovery_data', { originalPath, window }),
    removeStaleTempFiles: (vault: string) => call<number>('remove_stale_temp_files', { vault }),
    updateFrontmatterValue: (vault: string, path: string, key: string, value: unknown) =>
      call<null>('update_frontmatter_value', { vault, path, key, value }),
    watchVault: (vault: string) => call<null>('watch_vault', { vault }),
    unwatchVault: () => call<null>('unwatch_vault'),

    // Note content services
    /** `routes` maps the site's page addresses to their entries' vault-relative paths, so links by address
     * resolve. */
    scanLinks: (vault: string, routes: Record<string, string> = {}) => call<R.LinkRef[]>('scan_links', { vault, routes }),
    /** `address`, the moved entry's page address before and after, rewrites the links by address. */
    rewriteLinks: (vault: string, oldRel: string, newRel: string, address?: { from: string; to: string } | null) =>
      call<R.BulkRewrite>('rewrite_links', { vault, oldRel, newRel, oldAddress: opt(address?.from), newAddress: opt(address?.to) }),
    listTags: (vault: string) => call<R.TagCount[]>('list_tags', { vault }),
    renameTag: (vault: string, from: string, to: string) => call<R.BulkRewrite>('rename_tag', { vault, from, to }),
    searchNotes: (vault: string, query: string, limit: number) =>
      call<R.SearchHit[]>('search_notes', { vault, query, limit }),
    spellCheck: (words: string[]) => call<number[]>('spell_check', { words }),
    spellSuggest: (word: string) => call<string[]>('spell_suggest', { word }),
    spellAdd: (word: string) => call<null>('spell_add', { word }),
    spellUserWords: () => call<string[]>('spell_user_words'),
    spellRemove: (word: string) => call<null>('spell_remove', { word }),
    downloadImage: (vault: string, relDir: string, nameHint: string, url: string) =>
      call<string>('download_image', { vault, relDir, nameHint, url }),
    importImage: (vault: string, relDir: string, nameHint: string, sourceAbs: string) =>
      call<string>('import_image', { vault, relDir, nameHint, sourceAbs }),
    overwriteImage: (vault: string, path: string, data: Uint8Array) =>
      bytes.write<null>('overwrite_image', { vault, path }, data),
    /** Takes one record and sends its six fields. */
    searchStockImages: (q: R.StockQuery) =>
      call<R.StockImage[]>('search_stock_images', {
        provider: q.provider, query: q.query, page: q.page, orientation: q.orientation, apiKey: q.apiKey, proxy: q.proxy,
      }),
    snippetsDir: (vault: string) => call<string>('snippets_dir', { vault }),
    listCssSnippets: (vault: string, overrides: Record<string, boolean>) =>
      call<R.CssSnippet[]>('list_css_snippets', { vault, overrides }),
    listStylesheets: (vault: string, projectRoot: string) => call<string[]>('list_stylesheets', { vault, projectRoot }),

    // Site processes and publishing
    startDevServer: (root: string, packageManager: string) => call<number>('start_dev_server', { root, packageManager }),
    devServerStatus: () => call<R.DevServerStatus>('dev_server_status'),
    stopDevServer: () => call<null>('stop_dev_server'),
    reapOrphanDevServer: () => call<boolean>('reap_orphan_dev_server'),
    devServerLog: () => call<string[]>('dev_server_log'),
    runAstroSync: (root: string, packageManager: string) => call<string>('run_astro_sync', { root, packageManager }),
    gitStatus: (root: string, content?: Str) => call<R.GitStatus>('git_status', { root, content: opt(content) }),
    gitSync: (root: string, message: string, only?: string[] | null) =>
      call<string>('git_sync', { root, message, only: opt(only) }),
    gitPull: (root: string) => call<R.PullReport>('git_pull', { root }),
    gitRemoteStatus: (root: string, fetch: boolean) => call<R.RemoteStatus>('git_remote_status', { root, fetch }),
    gitRepoPrograms: (root: string) => call<R.RepositoryPrograms>('git_repo_programs', { root }),
    gitAnswerPrograms: (root: string, allow: boolean | null) =>
      call<R.RepositoryPrograms>('git_answer_programs', { root, allow: opt(allow) }),
    gitCancel: () => call<null>('git_cancel'),

    // Astro project model
    resolveContentRoot: (dir: string) => call<string>('resolve_content_root', { dir }),
    detectProject: (vault: string) => call<R.ProjectInfo | null>('detect_project', { vault }),
    learnProject: (vault: string, projectRoot: string) =>
      call<R.LearnProjectReport>('learn_project', { vault, projectRoot }),
    readAstroSchemas: (projectRoot: string) => call<R.AstroCollectionSchema[]>('read_astro_schemas', { projectRoot }),
    scanComponents: (projectRoot: string, componentsDir?: Str) =>
      call<R.ComponentInfo[]>('scan_components', { projectRoot, componentsDir: opt(componentsDir) }),
    /** Always sends `configFileRel` null. */
    resolveSiteConfigs: (vault: string, projectRoot: string) =>
      call<R.SiteConfigPaths>('resolve_site_configs', { vault, projectRoot, configFileRel: null }),
    scanSiteConfig: (path: string) => call<R.ConfigField[]>('scan_site_config', { path }),
    patchSiteConfig: (path: string, key: string, value: string, valueKind: string) =>
      call<null>('patch_site_config', { path, key, value, valueKind }),
    probeRoutes: (base: string, routes: string[]) => call<R.RouteProbe>('probe_routes', { base, routes }),

    // Theme updates
    themeDetect: (root: string, choice?: Str) => call<R.Theme | null>('theme_detect', { root, choice: opt(choice) }),
    themeCheck: (root: string, choice?: Str) => call<R.Latest>('theme_check', { root, choice: opt(choice) }),
    themePrepare: (root: string, choice?: Str, content?: Str) =>
      call<R.Preview>('theme_prepare', { root, choice: opt(choice), content: opt(content) }),
    themeApply: (root: string) => call<R.Applied>('theme_apply', { root }),
    /** An applied update a restart cut short, so Undo can be offered again; null when there is none. */
    themePending: (root: string) => call<R.Applied | null>('theme_pending', { root }),
    themeRun: (root: string, packageManager: string, step: string) =>
      call<string>('theme_run', { root, packageManager, step }),
    themeFinish: (root: string, touched: string[], added: string[], message: string) =>
      call<R.Finished>('theme_finish', { root, touched, added, message }),
    themeUndo: (a: { root: string; before: string; touched: string[]; added: string[]; committed: boolean; message: string }) =>
      call<null>('theme_undo', {
        root: a.root, before: a.before, touched: a.touched, added: a.added, committed: a.committed, message: a.message,
      }),
  };
}

/** The command client's type. */
export type Commands = ReturnType<typeof createCommands>;

/** The app's command client, over the bridge; in the app's own page the bytes go through its scheme. */
export const commands: Commands = createCommands(
  bridgeInvoke,
  typeof location !== 'undefined' && location.protocol === 'velk:' ? schemeBytes : undefined,
);

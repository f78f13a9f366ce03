// The vault's CSS snippets in the page: listed by the core, switched on and off by name in the settings, and
// applied as one style element. Snippet text enters the page only as a style element's text, and the page's
// content security policy keeps remote imports out.
import { commands } from '../lib/commands';
import type { CssSnippet } from '../lib/records';
import { settingsStore } from '../settings/settings.svelte';
import { workspace } from './workspace.svelte';

class SnippetState {
  all = $state.raw<CssSnippet[]>([]);
  loading = $state(false);
}

export const snippets = new SnippetState();

export const VARIABLES_ID = 'vk-obsidian-vars';
export const SNIPPETS_ID = 'vk-user-snippets';

// Snippets written for other Markdown editors name their own variables; these map them onto the interface's.
// `--text-faint` is the same name on both sides: setting it to itself would make it invalid, so it is left to
// inherit.
const VARIABLES = [
  ['--background-primary', 'var(--bg-1)'],
  ['--background-primary-alt', 'var(--bg-2)'],
  ['--background-secondary', 'var(--bg-2)'],
  ['--background-secondary-alt', 'var(--bg-3, var(--bg-2))'],
  ['--background-modifier-border', 'var(--border)'],
  ['--background-modifier-hover', 'var(--bg-hover)'],
  ['--text-normal', 'var(--text)'],
  ['--text-muted', 'var(--text-dim)'],
  ['--text-accent', 'var(--accent)'],
  ['--text-on-accent', 'var(--bg-1)'],
  ['--interactive-accent', 'var(--accent)'],
  ['--interactive-accent-hover', 'var(--accent-2, var(--accent))'],
  ['--interactive-normal', 'var(--bg-2)'],
  ['--interactive-hover', 'var(--bg-hover)'],
  ['--radius-s', '4px'],
  ['--radius-m', '6px'],
  ['--radius-l', '10px'],
  ['--font-text', 'inherit'],
  ['--font-interface', 'inherit'],
];

/** The variable mapping's style text, for the editor's content, HTML blocks and previews. */
export function variablesCss(): string {
  const body = VARIABLES.map(([name, value]) => `  ${name}: ${value};`).join('\n');
  return `.cm-editor, .cm-content, .vk-html-block, .vk-preview {\n${body}\n}\n`;
}

/** The style text of the enabled snippets, in list order. */
export function snippetsCss(list: readonly CssSnippet[]): string {
  return list.filter((s) => s.enabled).map((s) => `/* snippet: ${s.name} */\n${s.css}`).join('\n\n');
}

function styleElement(id: string): HTMLStyleElement {
  let element = document.getElementById(id) as HTMLStyleElement | null;
  if (!element) {
    element = document.createElement('style');
    element.id = id;
    document.head.appendChild(element);
  }
  return element;
}

/** Puts the enabled snippets into the page. */
export function renderSnippets(): void {
  const variables = styleElement(VARIABLES_ID);
  if (!variables.textContent) variables.textContent = variablesCss();
  styleElement(SNIPPETS_ID).textContent = snippetsCss(snippets.all);
}

/** Lists the open vault's snippets with the choices of the settings and applies them. */
export async function loadSnippets(): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  snippets.loading = true;
  try {
    const list = await commands.listCssSnippets(vault, settingsStore.values.cssSnippets ?? {});
    if (workspace.vault.contentRoot !== vault || !Array.isArray(list)) return;
    snippets.all = list;
    renderSnippets();
  } catch {
    // The snippets shown stay as they were.
  } finally {
    snippets.loading = false;
  }
}

/** Switches one snippet on or off, remembers it in the settings and applies it at once. */
export async function setSnippetEnabled(name: string, enabled: boolean): Promise<void> {
  snippets.all = snippets.all.map((s) => (s.name === name ? { ...s, enabled } : s));
  renderSnippets();
  await settingsStore.update({ cssSnippets: { ...(settingsStore.values.cssSnippets ?? {}), [name]: enabled } });
}

/** Shows the vault's snippets folder in the file manager. */
export async function openSnippetsFolder(): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  try {
    await commands.revealInExplorer(await commands.snippetsDir(vault));
  } catch (error) {
    workspace.setStatus(`Could not open the snippets folder: ${String(error)}`, 5000);
  }
}

/** Takes every snippet out of the page (another vault is opening). */
export function clearSnippets(): void {
  snippets.all = [];
  const element = document.getElementById(SNIPPETS_ID);
  if (element) element.textContent = '';
}


// The app's commands, in registry order. Only commands whose screens and actions exist are listed: a command
// that could do nothing is left out rather than shown broken.
import {
  workspace, saveActive, closeActiveTab, cycleTab, activateTabByIndex, navigateBack, navigateForward, reloadActive,
  chooseVault, syncSchemas, newNote, trashNote, promptRenameNote, repairFolderNotes, TRASH_NAME,
  togglePreview, toggleRightPanel, openTagsPanel, toggleSeo, openDashboard,
} from '../../workspace';
import { activeLiveUrl, copyLiveUrl, openLiveUrl, openProjectConfig, openSettings, openTerminal, relearnProject } from '../../workspace/project-actions';
import { openDataEditor } from '../../site/data-site.svelte';
import { copyHeadingLink } from '../../workspace/heading-link';
import { activeImageField } from '../../workspace/cover-image';
import { openInsertImage } from '../../images/open';
import { convertRemoteImages } from '../../workspace/remote-images';
import { settingsStore } from '../../settings/settings.svelte';
import { resolvedScheme } from '../../settings/appearance';
import { commands as core } from '../../lib/commands';
import { setFullscreen, toggleFullscreen } from '../titlebar/window';
import { activeGoal, askWordGoal, setActiveGoal } from '../../workspace/goals.svelte';
import { openFindPanel } from '../../editor/find-panel';
import { openLinkPicker } from '../../search/link-picker-open';
import { foldAll, unfoldAll } from '@codemirror/language';
import { toggleFrontmatterPanel } from '../../frontmatter/properties/panel';
import { foldLess, foldMore } from './fold-levels';
import { toggleTabFocusMode } from '@codemirror/commands';
import type { EditorView } from '@codemirror/view';
import { applyEditorMode, editorView, insertLinkMarkup, selectedText, toggleSourceFor, toggleTaskStatus } from '../../editor';
import { refreshTypewriter } from '../../editor/blocks';
import { dismissNotice, notify } from '../notices';
import { insertSnippet } from '../../editor/snippets';
import { isMdxActive } from '../../editor/documents';
import { openComponentBuilder } from '../../editor/mdx/host';
import { formatDate } from '../../settings/date-format';
import type { Command } from './registry.svelte';
import { platform } from './shortcut';
import { checkForUpdates, updater } from '../../settings/updates.svelte';

const vaultOpen = () => workspace.vault.contentRoot !== null;
const activeEntry = () => vaultOpen() && workspace.tabs.active !== null;
const activeTab = () => (workspace.tabs.active ? workspace.findTab(workspace.tabs.active) : undefined);
const inEditor = () => activeEntry() && workspace.panels.view === 'editor';
const activeMarkdown = () => inEditor() && activeTab()?.kind === 'markdown';
const severalTabs = () => workspace.tabs.list.length > 1;
const gitShown = () => vaultOpen() && settingsStore.values.showGit;
const astroProject = () => vaultOpen() && !!workspace.site.project?.root && !!workspace.site.project?.hasAstro;
const anyTab = () => workspace.tabs.list.length > 0;

/** Runs a command on the editor's view, when there is one. */
function onView(run: (view: EditorView) => unknown): () => void {
  return () => {
    const view = editorView();
    if (view) run(view);
  };
}

/** The editor's find panel; with `replace`, its replace field takes the focus. */
function find(replace: boolean): () => void {
  return onView((view) => openFindPanel(view, replace));
}

let typewriterNotice = 0;

/** Turns typewriter mode on or off, says so, and re-centres the editor at once. */
function toggleTypewriter(): void {
  const on = !settingsStore.values.typewriterMode;
  settingsStore.update({ typewriterMode: on });
  const text = !on ? 'Typewriter mode off' : settingsStore.values.typewriterZenOnly && !workspace.panels.zen ? 'Typewriter mode on, in zen mode' : 'Typewriter mode on';
  if (typewriterNotice) dismissNotice(typewriterNotice);
  typewriterNotice = notify(text, 'info', 1800);
  editorView()?.dispatch({ effects: refreshTypewriter.of(null) });
}

/** The app's commands. */
export function appCommands(): Command[] {
  const mac = platform() === 'mac';
  const panels = workspace.panels;
  const list: Command[] = [
    {
      id: 'command-palette', name: 'Command palette', hotkey: 'Ctrl+P', palette: false,
      run: () => (panels.cmdPaletteOpen = !panels.cmdPaletteOpen),
    },
    { id: 'open-content', name: 'Open entry', hotkey: 'Ctrl+O', when: vaultOpen, run: () => (panels.paletteOpen = true) },
    { id: 'new-tab', name: 'New tab', hotkey: 'Ctrl+T', palette: false, when: vaultOpen, run: () => (panels.paletteOpen = true) },
    { id: 'new-content', name: 'New entry', hotkey: 'Ctrl+N', when: vaultOpen, run: () => newNote() },
    {
      id: 'dashboard', name: 'Toggle dashboard', hotkey: mac ? 'Ctrl+Shift+H' : 'Ctrl+M',
      when: () => vaultOpen() && settingsStore.values.showDashboard,
      run: () => (panels.view === 'dashboard' ? (panels.view = 'editor') : openDashboard()),
    },
    { id: 'toggle-preview', name: 'Toggle site preview', hotkey: 'Ctrl+E', when: vaultOpen, run: () => togglePreview() },
    { id: 'publish', name: 'Publish', hotkey: 'Ctrl+Shift+S', when: gitShown, run: () => (panels.publishOpen = true) },
    {
      id: 'pull', name: 'Pull from remote', hotkey: 'Ctrl+Shift+P', when: gitShown,
      run: () => {
        panels.publishPull = true;
        panels.publishOpen = true;
      },
    },
    { id: 'search', name: 'Search everywhere', hotkey: 'Ctrl+Shift+O', when: vaultOpen, run: () => (panels.searchOpen = true) },
    { id: 'find-in-entry', name: 'Find in entry', hotkey: 'Ctrl+F', when: inEditor, run: find(false) },
    {
      id: 'replace-in-entry', name: 'Find and replace in entry', hotkey: mac ? 'Ctrl+Alt+F' : 'Ctrl+H', when: inEditor,
      run: find(true),
    },
    {
      id: 'replace', name: 'Find and replace across the site', hotkey: 'Ctrl+Shift+F', when: vaultOpen,
      run: () => {
        const text = selectedText();
        panels.replaceQuery = /[\r\n]/.test(text) ? '' : text;
        panels.replaceOpen = true;
      },
    },
    { id: 'seo-audit', name: 'SEO audit', hotkey: 'Ctrl+Shift+A', when: () => vaultOpen() && settingsStore.values.showSeo, run: () => toggleSeo() },
    { id: 'source-mode', name: 'Toggle source mode', when: inEditor, run: () => toggleSourceFor() },
    { id: 'insert-link', name: 'Insert link', hotkey: 'Ctrl+K', when: inEditor, run: () => insertLinkMarkup() },
    { id: 'link-as', name: 'Link to an entry', hotkey: 'Ctrl+Shift+K', when: activeMarkdown, run: () => openLinkPicker() },
    { id: 'save', name: 'Save now', hotkey: 'Ctrl+S', when: activeEntry, run: () => saveActive() },
    {
      id: 'toggle-left-sidebar', name: 'Toggle left sidebar', hotkey: 'Ctrl+Alt+Z', when: vaultOpen,
      run: () => (panels.sidebarOpen = !panels.sidebarOpen),
    },
    { id: 'toggle-right-sidebar', name: 'Toggle right sidebar', hotkey: 'Ctrl+Alt+X', when: vaultOpen, run: () => toggleRightPanel() },
    {
      id: 'toggle-theme', name: 'Toggle light / dark', hotkey: 'Ctrl+Shift+M',
      run: () => settingsStore.update({ scheme: resolvedScheme(settingsStore.values.scheme) === 'dark' ? 'light' : 'dark' }),
    },
    {
      id: 'toggle-tab-bar', name: 'Toggle tab bar', hotkey: 'Ctrl+Alt+S', when: vaultOpen,
      run: () => settingsStore.update({ showTabs: !settingsStore.values.showTabs }),
    },
    {
      id: 'toggle-toolbar', name: 'Toggle editing toolbar', hotkey: 'Ctrl+Shift+E',
      run: () => settingsStore.update({ showToolbar: !settingsStore.values.showToolbar }),
    },
    {
      id: 'next-tab', name: 'Next tab', hotkey: mac ? 'Control+Tab' : 'Ctrl+Tab', when: severalTabs, run: () => cycleTab(1),
    },
    {
      id: 'prev-tab', name: 'Previous tab', hotkey: mac ? 'Control+Shift+Tab' : 'Ctrl+Shift+Tab', when: severalTabs,
      run: () => cycleTab(-1),
    },
  ];
  if (mac) {
    list.push(
      { id: 'next-tab-alt', name: 'Next tab (second key)', hotkey: 'Ctrl+Shift+]', palette: false, when: severalTabs, run: () => cycleTab(1) },
      { id: 'prev-tab-alt', name: 'Previous tab (second key)', hotkey: 'Ctrl+Shift+[', palette: false, when: severalTabs, run: () => cycleTab(-1) },
    );
  }
  for (let n = 1; n <= 8; n++) {
    list.push({ id: `tab-${n}`, name: `Go to tab ${n}`, hotkey: `Ctrl+${n}`, when: anyTab, run: () => activateTabByIndex(n) });
  }
  list.push(
    { id: 'tab-9', name: 'Go to last tab', hotkey: 'Ctrl+9', when: anyTab, run: () => activateTabByIndex(9) },
    { id: 'close-tab', name: 'Close tab', hotkey: 'Ctrl+W', when: activeEntry, run: () => closeActiveTab() },
    {
      id: 'nav-back', name: 'Navigate back', hotkey: mac ? 'Ctrl+Alt+ArrowLeft' : 'Alt+ArrowLeft',
      when: () => workspace.tabs.navBack.length > 0, run: () => navigateBack(),
    },
    {
      id: 'nav-forward', name: 'Navigate forward', hotkey: mac ? 'Ctrl+Alt+ArrowRight' : 'Alt+ArrowRight',
      when: () => workspace.tabs.navFwd.length > 0, run: () => navigateForward(),
    },
    { id: 'insert-image', name: 'Insert image', hotkey: "Ctrl+'", when: inEditor, run: () => openInsertImage('body') },
    {
      id: 'insert-image-field', name: 'Insert image into frontmatter', hotkey: "Ctrl+Shift+'",
      when: () => activeMarkdown() && activeImageField() !== '', run: () => openInsertImage('field'),
    },
    { id: 'toggle-task', name: 'Toggle task checkbox', hotkey: 'Ctrl+Enter', when: activeMarkdown, run: onView(toggleTaskStatus) },
    { id: 'toggle-frontmatter', name: 'Fold frontmatter', hotkey: 'Ctrl+Alt+P', when: inEditor, run: onView((view) => toggleFrontmatterPanel(view.dom)) },
    {
      id: 'reading-view', name: 'Toggle reading view', when: inEditor,
      run: () => applyEditorMode(workspace.editor.editorMode === 'reading' ? 'live' : 'reading'),
    },
    { id: 'tab-focus', name: 'Toggle Tab moving focus', when: inEditor, run: onView(toggleTabFocusMode) },
    {
      id: 'reveal-active', name: 'Show entry in file tree', when: activeEntry,
      run: () => {
        workspace.vault.revealPath = workspace.tabs.active;
        workspace.vault.revealNonce++;
      },
    },
    {
      id: 'trash-note', name: `Move entry to ${TRASH_NAME}`, when: activeEntry,
      run: () => (workspace.tabs.active ? trashNote(workspace.tabs.active) : undefined),
    },
    { id: 'insert-component', name: 'Insert MDX component', hotkey: 'Ctrl+/', when: () => inEditor() && isMdxActive(), run: () => openComponentBuilder() },
    { id: 'manage-tags', name: 'Manage tags', when: () => vaultOpen() && settingsStore.values.showTags, run: () => openTagsPanel() },
    { id: 'fold-all', name: 'Fold all headings and lists', when: inEditor, run: onView(foldAll) },
    { id: 'unfold-all', name: 'Unfold all headings and lists', when: inEditor, run: onView(unfoldAll) },
    { id: 'fold-more', name: 'Fold more', when: inEditor, run: onView(foldMore) },
    { id: 'fold-less', name: 'Fold less', when: inEditor, run: onView(foldLess) },
    { id: 'fullscreen', name: 'Toggle full screen', hotkey: mac ? 'Ctrl+Control+F' : 'F11', run: () => toggleFullscreen() },
    {
      id: 'zen-mode', name: 'Toggle zen mode', hotkey: mac ? 'Ctrl+Control+Z' : 'Ctrl+Shift+Z', when: vaultOpen,
      run: () => {
        panels.zen = !panels.zen;
        if (settingsStore.values.zenFullscreen) return setFullscreen(panels.zen);
      },
    },
    { id: 'typewriter-mode', name: 'Toggle typewriter mode', hotkey: 'Ctrl+Shift+T', when: vaultOpen, run: toggleTypewriter },
    { id: 'word-goal', name: 'Set word goal', when: activeMarkdown, run: () => askWordGoal() },
    {
      id: 'word-goal-remove', name: 'Remove word goal', when: () => activeEntry() && activeGoal() !== undefined,
      run: () => setActiveGoal(0),
    },
    { id: 'copy-live-url', name: 'Copy live URL', when: () => activeEntry() && activeLiveUrl() !== null, run: () => copyLiveUrl() },
    {
      id: 'astro-sync', name: 'Update field types (astro sync)', when: () => !!workspace.site.project?.root,
      run: () => syncSchemas(),
    },
    { id: 'open-live-url', name: 'Open on the live site', when: () => activeEntry() && activeLiveUrl() !== null, run: () => openLiveUrl() },
    { id: 'settings', name: 'Open settings', hotkey: 'Ctrl+,', run: () => openSettings() },
    { id: 'convert-remote-images', name: 'Download remote images into the content folder', when: inEditor, run: () => convertRemoteImages() },
    { id: 'copy-heading-link', name: 'Copy heading link', when: inEditor, run: () => copyHeadingLink() },
    { id: 'open-terminal', name: 'Open terminal here', hotkey: 'Ctrl+Shift+D', when: vaultOpen, run: () => openTerminal() },
    {
      id: 'rename-note', name: 'Rename entry', hotkey: 'F2', when: inEditor,
      run: () => {
        const tab = activeTab();
        if (tab) return promptRenameNote(tab.path, tab.name);
      },
    },
    { id: 'reload-note', name: 'Reload entry from disk', hotkey: 'Ctrl+R', when: inEditor, run: () => reloadActive() },
    { id: 'repair-folder-notes', name: 'Repair misfiled entries', when: vaultOpen, run: () => repairFolderNotes() },
    { id: 'open-folder', name: 'Open another folder', run: () => chooseVault() },
    { id: 'check-for-updates', name: 'Check for updates', run: () => checkForUpdates() },
    { id: 'about', name: 'About Velk', run: () => openSettings('about') },
    { id: 'open-docs', name: 'Open documentation', run: () => updater.openPage('docs') },
    {
      id: 'new-window', name: 'New window', hotkey: 'Ctrl+Shift+N',
      run: async () => {
        try {
          await core.openNewInstance(null);
        } catch (error) {
          workspace.setStatus(String(error), 5000);
        }
      },
    },
    { id: 'open-site-config', name: 'Open site config', when: astroProject, run: () => openProjectConfig('site') },
    {
      id: 'open-astro-config', name: 'Open Astro config', hotkey: 'Ctrl+Shift+,', when: astroProject,
      run: () => openProjectConfig('astro'),
    },
    { id: 'open-content-config', name: 'Open content collections config', when: astroProject, run: () => openProjectConfig('content') },
    { id: 'relearn-project', name: 'Re-learn project model', when: astroProject, run: () => relearnProject() },
    { id: 'edit-data-collections', name: 'Edit data collections', when: astroProject, run: () => openDataEditor() },
  );
  for (const snippet of settingsStore.values.textSnippets) {
    list.push({ id: `snippet:${snippet.id}`, name: `Insert: ${snippet.name}`, when: inEditor, run: onView((view) => runSnippet(view, snippet.body)) });
  }
  return list;
}

/** Inserts a text snippet with today's date, the time and the active entry's title filled in. */
function runSnippet(view: EditorView, body: string): void {
  const now = new Date();
  const active = workspace.tabs.active;
  insertSnippet(view, body, {
    date: formatDate(now, settingsStore.values.dateFormat),
    time: formatDate(now, 'HH:mm'),
    title: active ? workspace.displayTitle(active) : '',
  });
}

/** The editor's modes in turn: live, source, reading, then live again. */
export function cycleEditorMode(): void {
  const next = { live: 'source', source: 'reading', reading: 'live' } as const;
  applyEditorMode(next[workspace.editor.editorMode] ?? 'live');
}

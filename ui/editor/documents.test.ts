import { Text } from '@codemirror/state';
import { redo, undo } from '@codemirror/commands';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { workspace } from '../workspace/workspace.svelte';
import { settingsStore } from '../settings/settings.svelte';
import {
  activePath,
  applyEditorMode,
  closeDocument,
  currentDoc,
  currentText,
  diskStamp,
  dirtyDocuments,
  editorView,
  flushAutosave,
  hasDocument,
  isDocumentDirty,
  markSaved,
  mountEditor,
  openDocument,
  recoveryChange,
  reloadActiveDocument,
  reloadCleanDocument,
  renameDocument,
  resetEditor,
  restoreLineEndings,
  savedText,
  setAutosaveHandler,
  setDiskStamp,
  showDocument,
  toggleSourceFor,
} from './documents';
import { countDocWords, countWords, initialCursor, minimalChange } from './text';
import { installLayoutShims } from './test-support';
import { installEditorHost } from '../workspace/editor-host';

installLayoutShims();
// The properties panel and link opening come from the app, as they do when the interface starts.
installEditorHost();
const container = document.createElement('div');
document.body.appendChild(container);

function tab(path: string) {
  workspace.tabs.list.push({ path, name: path, dirty: false, kind: 'markdown' });
}

function type(text: string, at = editorView()!.state.doc.length) {
  editorView()!.dispatch({ changes: { from: at, insert: text }, userEvent: 'input.type' });
}

const saves: string[] = [];
beforeEach(() => {
  vi.useFakeTimers();
  resetEditor();
  workspace.tabs.list = [];
  workspace.editor.editorMode = 'live';
  settingsStore.values = { ...settingsStore.values, autosaveMs: 900 };
  saves.length = 0;
  setAutosaveHandler((path) => saves.push(path));
  mountEditor(container);
});
afterEach(() => vi.useRealTimers());

describe('file forms', () => {
  it('keeps "\\r\\n" line ends and a byte-order mark through an edit and a save', () => {
    tab('/v/crlf.md');
    openDocument('/v/crlf.md', '\uFEFF# Title\r\n\r\nbody\r\n');
    expect(currentText('/v/crlf.md')).toBe('# Title\n\nbody\n');
    type('more\n');
    const text = currentText('/v/crlf.md')!;
    expect(restoreLineEndings('/v/crlf.md', text)).toBe('\uFEFF# Title\r\n\r\nbody\r\nmore\r\n');
    markSaved('/v/crlf.md', restoreLineEndings('/v/crlf.md', text));
    expect(isDocumentDirty('/v/crlf.md')).toBe(false);
  });

  it('a text without line breaks keeps the mark it had', () => {
    openDocument('/v/a.md', 'one\r\ntwo');
    reloadCleanDocument('/v/a.md', 'one line');
    expect(restoreLineEndings('/v/a.md', 'x\ny')).toBe('x\r\ny');
    reloadCleanDocument('/v/a.md', 'now\nplain');
    expect(restoreLineEndings('/v/a.md', 'x\ny')).toBe('x\ny');
  });
});

describe('dirty state and autosave', () => {
  it('typing marks the tab dirty and saves once, the delay after the last keystroke', () => {
    tab('/v/a.md');
    openDocument('/v/a.md', 'start');
    for (let i = 0; i < 10; i++) {
      type('x');
      vi.advanceTimersByTime(300);
    }
    expect(workspace.tabs.list[0].dirty).toBe(true);
    expect(saves).toEqual([]);
    vi.advanceTimersByTime(600);
    expect(saves).toEqual(['/v/a.md']);
  });

  it('an autosave delay of 0 still saves after 900 ms', () => {
    settingsStore.values = { ...settingsStore.values, autosaveMs: 0 };
    openDocument('/v/a.md', 'start');
    type('x');
    vi.advanceTimersByTime(899);
    expect(saves).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(saves).toEqual(['/v/a.md']);
  });

  it('undoing back to the saved text clears the dirty mark and the pending save', () => {
    tab('/v/a.md');
    openDocument('/v/a.md', 'start');
    type('x');
    expect(dirtyDocuments()).toEqual(['/v/a.md']);
    undo(editorView()!);
    expect(workspace.tabs.list[0].dirty).toBe(false);
    expect(dirtyDocuments()).toEqual([]);
    vi.advanceTimersByTime(2000);
    expect(saves).toEqual([]);
  });

  it('a document saved as the text it was then is clean until it changes, and clean again when typed back', () => {
    tab('/v/a.md');
    openDocument('/v/a.md', 'start');
    type('x');
    const written = editorView()!.state.doc;
    type('y');
    markSaved('/v/a.md', written);
    expect(isDocumentDirty('/v/a.md')).toBe(true);
    const view = editorView()!;
    view.dispatch({ changes: { from: view.state.doc.length - 1, to: view.state.doc.length } });
    expect(view.state.doc).not.toBe(written);
    expect(isDocumentDirty('/v/a.md')).toBe(false);
    expect(workspace.tabs.list[0].dirty).toBe(false);
    expect(savedText('/v/a.md')).toBe(currentText('/v/a.md'));
    type('z');
    expect(isDocumentDirty('/v/a.md')).toBe(true);
  });

  it('showing another document saves the one leaving at once', () => {
    openDocument('/v/a.md', 'a');
    type('x');
    openDocument('/v/b.md', 'b');
    expect(saves).toEqual(['/v/a.md']);
    vi.advanceTimersByTime(2000);
    expect(saves).toEqual(['/v/a.md']);
    flushAutosave();
    expect(saves).toEqual(['/v/a.md']);
  });
});

describe('documents', () => {
  it('a note with frontmatter starts on its first body line; the word count skips frontmatter', () => {
    openDocument('/v/a.md', '---\ntitle: A\n---\nHello there world\n');
    expect(editorView()!.state.selection.main.head).toBe(17);
    expect(workspace.editor.words).toBe(3);
  });

  it('switching notes keeps each note\'s text, selection and undo history', () => {
    openDocument('/v/a.md', 'alpha');
    type(' one');
    editorView()!.dispatch({ selection: { anchor: 2 } });
    openDocument('/v/b.md', 'beta');
    type(' two');
    showDocument('/v/a.md');
    expect(editorView()!.state.doc.toString()).toBe('alpha one');
    expect(editorView()!.state.selection.main.head).toBe(2);
    undo(editorView()!);
    expect(editorView()!.state.doc.toString()).toBe('alpha');
    redo(editorView()!);
    showDocument('/v/b.md');
    expect(currentText('/v/a.md')).toBe('alpha one');
    expect(editorView()!.state.doc.toString()).toBe('beta two');
    expect(activePath()).toBe('/v/b.md');
  });

  it('source mode is remembered per note; reading mode cannot be edited', () => {
    openDocument('/v/a.md', '# A');
    toggleSourceFor('/v/a.md');
    expect(workspace.editor.editorMode).toBe('source');
    expect(workspace.editor.sourceMode).toBe(true);
    openDocument('/v/b.md', '# B');
    expect(workspace.editor.editorMode).toBe('live');
    showDocument('/v/a.md');
    expect(workspace.editor.editorMode).toBe('source');
    applyEditorMode('reading', '/v/a.md');
    expect(editorView()!.state.readOnly).toBe(true);
    expect(editorView()!.dom.classList.contains('cm-reading')).toBe(true);
    expect(editorView()!.contentDOM.getAttribute('contenteditable')).toBe('false');
    showDocument('/v/b.md');
    expect(workspace.editor.editorMode).toBe('reading');
    applyEditorMode('live', '/v/b.md');
    expect(editorView()!.state.readOnly).toBe(false);
  });

  it('reloads: a clean reload is not undoable, an active reload is', () => {
    tab('/v/a.md');
    openDocument('/v/a.md', 'one two');
    expect(reloadCleanDocument('/v/a.md', 'one three')).toBe(true);
    expect(undo(editorView()!)).toBe(false);
    expect(savedText('/v/a.md')).toBe('one three');
    reloadActiveDocument('/v/a.md', 'one four');
    expect(workspace.tabs.list[0].dirty).toBe(false);
    undo(editorView()!);
    expect(currentText('/v/a.md')).toBe('one three');
    expect(isDocumentDirty('/v/a.md')).toBe(true);
  });

  it('a text file gets no live rendering and no word count', () => {
    openDocument('/v/notes.txt', '# not a heading\n**as written**', 'text');
    expect(editorView()!.contentDOM.textContent).toBe('# not a heading**as written**');
    expect(workspace.editor.words).toBe(0);
  });

  it('renaming moves the document, its saved copy and its pending autosave', () => {
    openDocument('/v/a.md', 'a');
    type('x');
    renameDocument('/v/a.md', '/v/moved.md');
    expect(currentText('/v/moved.md')).toBe('ax');
    expect(currentText('/v/a.md')).toBeUndefined();
    type('y');
    vi.advanceTimersByTime(900);
    expect(saves).toEqual(['/v/moved.md']);
    closeDocument('/v/moved.md');
    expect(activePath()).toBeNull();
  });
});

describe('the base of a long note\'s recovery copies', () => {
  const long = 'A line of a long note.\n'.repeat(8000);
  const rename = (path: string) => `${path}.moved`;

  // Each step after typing: whether the copy may still hold only the change since the version on disk.
  it.each<[string, (path: string) => void, boolean]>([
    ['as opened with its stamp', () => {}, true],
    ['saved as the document text with the stamp the write answered', (p) => { setDiskStamp(p, 's2'); markSaved(p, currentDoc(p)!, 's2'); }, true],
    ['saved with a stamp the document no longer holds', (p) => { setDiskStamp(p, 's3'); markSaved(p, currentDoc(p)!, 's2'); }, false],
    ['saved as a string', (p) => markSaved(p, currentText(p)!), false],
    ['a new stamp without a saved copy', (p) => setDiskStamp(p, 's2'), false],
    ['the same stamp again', (p) => setDiskStamp(p, 's1'), true],
    ['reloaded from disk', (p) => reloadActiveDocument(p, long), false],
    ['renamed', (p) => renameDocument(p, rename(p)), true],
  ])('%s', (_, step, kept) => {
    const path = `/v/base-${Math.random()}.md`;
    tab(path);
    openDocument(path, long, 'markdown', 's1');
    type('typed');
    step(path);
    type(' more');
    const now = hasDocument(path) ? path : rename(path);
    const change = recoveryChange(now);
    if (!kept) {
      expect(change).toBeNull();
      return;
    }
    expect(change).not.toBeNull();
    const { base, ...range } = change!;
    const saved = savedText(now)!;
    expect(saved.slice(0, range.from) + range.insert + saved.slice(range.to)).toBe(currentText(now));
    expect(range.insert.length).toBeLessThan(20);
    expect(base).toBe(diskStamp(now));
  });

  it('is not used for a short note', () => {
    const path = '/v/short-base.md';
    tab(path);
    openDocument(path, 'short\n', 'markdown', 's1');
    type('typed');
    expect(recoveryChange(path)).toBeNull();
  });
});

describe('text helpers', () => {
  it.each([
    ['abcdef', 'abXYef', { from: 2, to: 4, insert: 'XY' }],
    ['aaa', 'aaaa', { from: 3, to: 3, insert: 'a' }],
    ['same', 'same', null],
    ['abc', '', { from: 0, to: 3, insert: '' }],
  ])('minimalChange(%j, %j)', (a, b, change) => {
    expect(minimalChange(a, b)).toEqual(change);
  });

  it('initial cursor only after a closed frontmatter block of a note', () => {
    expect(initialCursor('---\r\na: 1\r\n...\r\nbody', true)).toBe(13);
    expect(initialCursor('---\na: 1\nbody', true)).toBe(0);
    expect(initialCursor('---\na: 1\n---\n', false)).toBe(0);
  });

  it('word count ignores frontmatter, imports, fenced code and Markdown punctuation', () => {
    const note = '---\ntitle: x y z\n---\nimport A from "a"\n# Hello *big* world\n```\nnot counted here\n```\n- [ ] task-item | cell\nexport const x = 1';
    expect(countWords(note)).toBe(6);
  });

  it.each([
    ['words split by any white space, Unicode included', 'one\ttwo\r\nthree\u00a0four\u2003five\u3000six'],
    ['punctuation alone is no word, inside a word it splits it', '# * - | == ()\nsnake_case (paren) a-b x=y [link](url)'],
    ['letters beyond ASCII and emoji', 'Grüße 日本語 😀 ok'],
    ['empty and blank', ' \n\t '],
  ])('word count: %s', (_, text) => {
    // What the count means, spelt out: punctuation becomes space and the runs left are the words.
    const expected = text.replace(/[#>*_`[\]()|=-]/g, ' ').match(/\S+/g)?.length ?? 0;
    expect(countWords(text)).toBe(expected);
  });

  // Leaves hold 32 lines at most: the fixtures run over several, so fences, frontmatter and edits cross them.
  const lines = (n: number, line: (i: number) => string) => Array.from({ length: n }, (_, i) => line(i)).join('\n');
  it.each([
    ['a fence opened in one leaf and closed three leaves on', `${lines(30, (i) => `word ${i}`)}\n\`\`\`js\n${lines(100, () => 'code code')}\n\`\`\`\nafter it`],
    ['a fence never closed: its marks are plain text', `${lines(40, (i) => `w${i}`)}\n\`\`\`\n${lines(40, () => 'still words')}`],
    ['fences on one line and a run of four marks', `${lines(50, () => 'a \`\`\`b c\`\`\` d \`\`\`\`e')}\n\`\`\`\nend`],
    ['frontmatter longer than a leaf', `---\n${lines(70, (i) => `key${i}: a b`)}\n---\n${lines(40, () => 'body text')}`],
    ['frontmatter never closed', `---\n${lines(70, (i) => `key${i}: a b`)}`],
    ['frontmatter and nothing after it', '---\na: b\n---'],
    ['import and export lines holding fence marks', `import A from "\`\`\`"\n${lines(40, () => 'x y')}\nexport const z = "\`\`\`"\nlast`],
    ['empty', ''],
  ])('an editor document counts as its text: %s', (_, text) => {
    expect(countDocWords(Text.of(text.split('\n')))).toBe(countWords(text));
  });

  it('an editor document still counts as its text after edits anywhere in it', () => {
    let doc = Text.of(lines(200, (i) => (i % 50 === 10 ? '```' : `line ${i} of prose`)).split('\n'));
    const edits = [
      { from: doc.length, insert: ' more words' },
      { from: 0, insert: '---\ntitle: t\n---\n' },
      { from: doc.line(100).from, insert: '```\n' },
      { from: doc.line(120).from, to: doc.line(140).to, insert: '' },
      { from: doc.length, insert: '\nand the end' },
    ];
    for (const { from, to = from, insert } of edits) {
      doc = doc.replace(Math.min(from, doc.length), Math.min(to, doc.length), Text.of(insert.split('\n')));
      expect(countDocWords(doc)).toBe(countWords(doc.toString()));
    }
  });
});

describe('a properties field left as its tab is', () => {
  it('writes into its own note, never into the note shown next', () => {
    tab('/v/a.md');
    tab('/v/b.md');
    openDocument('/v/b.md', '---\ntitle: B\n---\nbee\n');
    openDocument('/v/a.md', '---\ntitle: A\n---\nay\n');
    showDocument('/v/a.md');
    const field = container.querySelector<HTMLElement>('.vk-fm-row[data-key="title"] .vk-fm-text-area')!;
    field.textContent = 'A, renamed';
    showDocument('/v/b.md');
    // The field lets go of its text only now, with the other note shown.
    field.dispatchEvent(new FocusEvent('blur'));
    expect(currentText('/v/b.md')).toBe('---\ntitle: B\n---\nbee\n');
    expect(currentText('/v/a.md')).toBe('---\ntitle: A, renamed\n---\nay\n');
    expect(dirtyDocuments()).toEqual(['/v/a.md']);
    expect(saves).toEqual(['/v/a.md']);
    showDocument('/v/a.md');
    undo(editorView()!);
    expect(currentText('/v/a.md')).toBe('---\ntitle: A\n---\nay\n');
  });
});

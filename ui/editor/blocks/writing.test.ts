import type { EditorView } from '@codemirror/view';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { settingsStore } from '../../settings/settings.svelte';
import { parseCodeMeta } from './code';
import { loadKatex, renderMath } from './math';
import { sentenceAround } from './typewriter';
import { moveTo, noteView, shownRows } from './test-view';

let view: EditorView;
afterEach(() => view?.destroy());
beforeAll(() => noteView('# warm').destroy(), 30_000);

describe('math', () => {
  beforeAll(() => loadKatex(), 30_000);

  it.each([
    ['inline between single signs', 'x\n\nso $a^2$ ok', true],
    ['not after an opening space', 'x\n\nso $ a^2$ ok', false],
    ['not before a closing space', 'x\n\nso $a^2 $ ok', false],
    ['not when escaped', 'x\n\nso \\$a^2$ ok', false],
    ['not in inline code', 'x\n\nso `$a^2$` ok', false],
  ])('%s', (_name, text, drawn) => {
    view = noteView(text);
    expect(!!view.contentDOM.querySelector('.vk-math-inline')).toBe(drawn);
  });

  it('draws a "$$" block on lines of its own and shows its source at the cursor', () => {
    const text = 'x\n\n$$\nE = mc^2\n$$\n\nafter';
    view = noteView(text);
    expect(view.contentDOM.querySelector('.vk-math-block .katex')).not.toBeNull();
    moveTo(view, text.indexOf('E ='));
    expect(view.contentDOM.querySelector('.vk-math-block')).toBeNull();
    expect(shownRows(view)).toContain('E = mc^2');
  });

  it('shows a formula that does not parse as its source', () => {
    view = noteView('x\n\n$$\n\\frac{1}{\n$$\n');
    const block = view.contentDOM.querySelector('.vk-math-error')!;
    expect(block.textContent).toBe('\\frac{1}{');
  });

  it('runs no trusted commands', () => {
    expect(renderMath('\\href{javascript:alert(1)}{x}', false) ?? '').not.toMatch(/<a |href=/);
    expect(renderMath('\\htmlData{x=1}{y}', false)).not.toContain('data-x');
  });
});

describe('code blocks', () => {
  it.each([
    ['ts title="src/a.ts" {2,4-5}', { lang: 'ts', title: 'src/a.ts', frame: 'code', mark: [2, 4, 5] }],
    ['sh', { lang: 'sh', title: '', frame: 'terminal' }],
    ['js frame=none showLineNumbers startLineNumber=7 wrap', { frame: 'none', showLineNumbers: true, startLineNumber: 7, wrap: true }],
    ['diff lang=js ins={1} del={2-3} {"label":9}', { lang: 'diff', highlightLang: 'js', ins: [1], del: [2, 3], mark: [9] }],
    ['title=x', { lang: '', title: 'x' }],
  ])('meta of %s', (info, expected) => {
    const meta = parseCodeMeta(info);
    const plain = { ...meta, mark: [...meta.mark], ins: [...meta.ins], del: [...meta.del] };
    expect(plain).toMatchObject(expected);
  });

  it('a first body line comment titles the block', () => {
    expect(parseCodeMeta('py', '<!-- app.py -->').title).toBe('app.py');
  });

  it('draws a header in place of the fence and shows the fence at the cursor', () => {
    const text = 'x\n\n```sh\nls -l\n```\n\nafter';
    view = noteView(text);
    expect(view.contentDOM.querySelector('.vk-code-header')!.textContent).toBe('TerminalCopy');
    expect(shownRows(view)).not.toContain('```');
    moveTo(view, text.indexOf('```sh') + 2);
    expect(view.contentDOM.querySelector('.vk-code-header')).toBeNull();
    expect(shownRows(view)).toContain('```sh');
  });
});

describe('comments', () => {
  const text = 'x\n\n%% alone %%\n\nsome %%inline%% text and `%%code%%`\n\n```\n%% fenced %%\n```\nend';

  it('are marked while writing, code excepted', () => {
    view = noteView(text);
    expect([...view.contentDOM.querySelectorAll('.cm-vk-comment')].map((e) => e.textContent)).toEqual(['%% alone %%', '%%inline%%']);
  });

  it('go away when reading: whole lines and inline', () => {
    view = noteView(text, 0, 'reading');
    const rows = shownRows(view);
    expect(rows.join('\n')).not.toContain('alone');
    expect(rows).toContain('some  text and %%code%%');
    expect(rows).toContain('%% fenced %%');
  });
});

describe('rules and footnotes', () => {
  it('draws rules, not the frontmatter fences, and a rule gives way at the cursor', () => {
    const text = '---\ntitle: a\n---\n---\n\ntext\n\n***\n';
    view = noteView(text, text.indexOf('text'));
    expect(view.contentDOM.querySelectorAll('.cm-hr-rule')).toHaveLength(2);
    moveTo(view, text.indexOf('***'));
    expect(view.contentDOM.querySelectorAll('.cm-hr-rule')).toHaveLength(1);
  });

  it('links a footnote reference to its definition and draws a link directive', () => {
    view = noteView('x\n\nSee[^1] and :link[docs]{id=https://e.x/d} or :link[bad]{id=ftp://e.x}\n\n[^1]: The note.');
    const ref = view.contentDOM.querySelector<HTMLAnchorElement>('.cm-footnote-ref')!;
    expect(ref.getAttribute('href')).toBe('#fn-1');
    expect(ref.title).toBe('Footnote 1');
    expect(view.contentDOM.querySelector('#fn-1')!.className).toContain('cm-footnote-def-mark');
    expect(view.contentDOM.querySelector('.cm-directive-link')!.textContent).toBe('docs');
    expect(shownRows(view)[2]).toContain(':link[bad]{id=ftp://e.x}');
  });
});

describe('typewriter mode', () => {
  it.each([
    ['One. Two here. Three.', 6, 'Two here. '],
    ['Only one', 3, 'Only one'],
  ])('the sentence around %s', (text, at, sentence) => {
    const [a, b] = sentenceAround(text, at);
    expect(text.slice(a, b)).toBe(sentence);
  });

  it.each([
    ['line', ['a1', 'a2', '', 'b1']],
    ['paragraph', ['', 'b1']],
  ])('focus %s dims the lines outside', (focus, dimmed) => {
    settingsStore.values.typewriterMode = true;
    (settingsStore.values as unknown as Record<string, unknown>).typewriterFocus = focus;
    try {
      const text = 'a1\na2\na3\n\nb1';
      view = noteView(text, text.indexOf('a3'));
      expect([...view.contentDOM.querySelectorAll('.vk-typewriter-dim')].map((e) => e.textContent)).toEqual(dimmed);
    } finally {
      settingsStore.values.typewriterMode = false;
      (settingsStore.values as unknown as Record<string, unknown>).typewriterFocus = 'none';
    }
  });
});

// Fenced code blocks drawn as framed blocks: a header with title, language and a copy button in place of
// the opening fence, line numbers and change marks from the info string, the closing fence hidden. Code is
// highlighted by the fence's language, which the Markdown language loads on demand.
import { syntaxTree } from '@codemirror/language';
import { Decoration, type EditorView, WidgetType } from '@codemirror/view';
import { DecorationCollector, livePlugin, selectionTouches } from '../live/reveal';

export interface CodeMeta {
  lang: string;
  highlightLang: string;
  title: string;
  frame: 'none' | 'code' | 'terminal';
  showLineNumbers: boolean;
  startLineNumber: number;
  wrap: boolean;
  mark: Set<number>;
  ins: Set<number>;
  del: Set<number>;
}

const TERMINALS = new Set(['bash', 'sh', 'shell', 'zsh', 'fish', 'powershell', 'ps', 'ps1', 'pwsh', 'cmd', 'batch', 'console', 'terminal', 'shellsession']);
const META_WORDS = new Set(['title', 'frame', 'wrap', 'showlinenumbers', 'startlinenumber', 'ins', 'del', 'mark', 'lang']);

function lineSet(body: string, into: Set<number>): void {
  // Quoted labels ("label": 1-2) name a group but do not number lines.
  for (const part of body.replace(/(["'])(?:\\.|(?!\1).)*\1\s*:/g, '').split(',')) {
    const m = /^\s*(\d+)\s*(?:-\s*(\d+))?\s*$/.exec(part);
    if (!m) continue;
    const a = Number(m[1]);
    const b = m[2] === undefined ? a : Number(m[2]);
    for (let n = Math.min(a, b); n <= Math.max(a, b) && n - Math.min(a, b) < 10000; n++) into.add(n);
  }
}

function value(info: string, key: string): string | null {
  const m = new RegExp(`(?:^|\\s)${key}=(?:"((?:\\\\.|[^"\\\\])*)"|'((?:\\\\.|[^'\\\\])*)'|([^\\s{}]+))`, 'i').exec(info);
  if (!m) return null;
  return (m[1] ?? m[2] ?? m[3]).replace(/\\(.)/g, '$1');
}

const flag = (info: string, key: string) => new RegExp(`(?:^|\\s)${key}(?:=true)?(?=\\s|$)`, 'i').test(info);

/** The meta of a fence's info string; `firstBody` is the block's first body line (an HTML comment there
 * titles the block when the info string does not). */
export function parseCodeMeta(info: string, firstBody = ''): CodeMeta {
  const first = /^[^\s{=]+/.exec(info.trim())?.[0] ?? '';
  const lang = META_WORDS.has(first.toLowerCase()) ? '' : first;
  const langValue = value(info, 'lang');
  const highlightLang = langValue && langValue !== 'diff' ? langValue : lang;
  let title = value(info, 'title') ?? '';
  if (!title) title = /^\s*<!--\s*(.*?)\s*-->\s*$/.exec(firstBody)?.[1] ?? '';
  const frameValue = value(info, 'frame')?.toLowerCase();
  const frame =
    frameValue === 'none' || frameValue === 'code' || frameValue === 'terminal'
      ? frameValue
      : TERMINALS.has(lang.toLowerCase()) || TERMINALS.has(highlightLang.toLowerCase())
        ? 'terminal'
        : 'code';
  const start = value(info, 'startLineNumber');
  const meta: CodeMeta = {
    lang,
    highlightLang,
    title,
    frame,
    showLineNumbers: flag(info, 'showLineNumbers'),
    startLineNumber: start && /^\d+$/.test(start) ? Number(start) : 1,
    wrap: flag(info, 'wrap'),
    mark: new Set(),
    ins: new Set(),
    del: new Set(),
  };
  for (const m of info.matchAll(/(=?)\{([^}]*)\}/g)) {
    const before = info.slice(0, m.index).match(/(\w+)$/)?.[1]?.toLowerCase();
    if (m[1] === '=' && (before === 'ins' || before === 'del' || before === 'mark')) lineSet(m[2], meta[before]);
    else if (m[1] !== '=') lineSet(m[2], meta.mark);
  }
  return meta;
}

/** The change mark of body line `n` (1-based) with text `text`. */
export function changeMark(meta: CodeMeta, n: number, text: string): 'ins' | 'del' | 'mark' | null {
  if (meta.lang.toLowerCase() === 'diff') {
    if (text.startsWith('+') && !text.startsWith('+++')) return 'ins';
    if (text.startsWith('-') && !text.startsWith('---')) return 'del';
  }
  if (meta.ins.has(n)) return 'ins';
  if (meta.del.has(n)) return 'del';
  if (meta.mark.has(n)) return 'mark';
  return null;
}

class HeaderWidget extends WidgetType {
  constructor(readonly meta: CodeMeta, readonly body: string) {
    super();
  }
  eq(other: HeaderWidget) {
    return other.body === this.body && other.meta.title === this.meta.title && other.meta.lang === this.meta.lang && other.meta.frame === this.meta.frame;
  }
  toDOM() {
    const header = document.createElement('span');
    header.className = `vk-code-header vk-code-frame-${this.meta.frame}`;
    if (this.meta.frame === 'terminal') header.appendChild(document.createElement('span')).className = 'vk-code-dots';
    const title = header.appendChild(document.createElement('span'));
    title.className = 'vk-code-title';
    title.textContent = this.meta.title || (this.meta.frame === 'terminal' ? 'Terminal' : this.meta.lang || 'code');
    if (this.meta.title && this.meta.lang) {
      const lang = header.appendChild(document.createElement('span'));
      lang.className = 'vk-code-lang';
      lang.textContent = this.meta.lang;
    }
    const copy = header.appendChild(document.createElement('button'));
    copy.className = 'vk-code-copy';
    copy.type = 'button';
    copy.textContent = 'Copy';
    copy.title = 'Copy code block';
    copy.addEventListener('mousedown', (event) => event.preventDefault());
    copy.addEventListener('click', () => {
      void navigator.clipboard?.writeText(this.body).then(() => {
        copy.textContent = 'Copied';
        setTimeout(() => (copy.textContent = 'Copy'), 1200);
      });
    });
    return header;
  }
  ignoreEvent() {
    return true;
  }
}

class LineNumberWidget extends WidgetType {
  constructor(readonly n: number) {
    super();
  }
  eq(other: LineNumberWidget) {
    return other.n === this.n;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'vk-code-lineno';
    span.textContent = String(this.n);
    span.setAttribute('aria-hidden', 'true');
    return span;
  }
}

const lines = new Map<string, Decoration>();
const lineDeco = (cls: string) => {
  let d = lines.get(cls);
  if (!d) lines.set(cls, (d = Decoration.line({ class: cls })));
  return d;
};

/** Framed code blocks over the visible lines. */
export const codeBlocks = livePlugin((view: EditorView) => {
  const out = new DecorationCollector();
  const { state } = view;
  const tree = syntaxTree(state);
  const seen = new Set<number>();
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from,
      to,
      enter: (ref) => {
        if (ref.name !== 'FencedCode') return ref.name === 'Paragraph' ? false : undefined;
        if (seen.has(ref.from)) return false;
        seen.add(ref.from);
        const marks = ref.node.getChildren('CodeMark');
        if (marks.length < 2) return false;
        const open = state.doc.lineAt(ref.from);
        const close = state.doc.lineAt(ref.to);
        if (close.number === open.number) return false;
        const info = ref.node.getChild('CodeInfo');
        const infoText = info ? state.doc.sliceString(info.from, info.to) : '';
        const firstBody = close.number > open.number + 1 ? state.doc.line(open.number + 1).text : '';
        const meta = parseCodeMeta(infoText, firstBody);
        const frame = `vk-code-line vk-code-frame-${meta.frame}${meta.wrap ? '' : ' vk-code-nowrap'}`;
        const touched = selectionTouches(state, open.from, close.to);
        out.add(open.from, open.from, lineDeco(`${frame} vk-code-head`));
        out.add(close.from, close.from, lineDeco(`${frame} vk-code-close${touched ? '' : ' vk-code-fence-hidden'}`));
        for (let n = open.number + 1; n < close.number; n++) {
          const line = state.doc.line(n);
          if (line.to < from || line.from > to) continue;
          const bodyN = n - open.number;
          const mark = changeMark(meta, bodyN, line.text);
          out.add(line.from, line.from, lineDeco(mark ? `${frame} vk-code-${mark}` : frame));
          if (meta.showLineNumbers) {
            out.add(line.from, line.from, Decoration.widget({ widget: new LineNumberWidget(meta.startLineNumber + bodyN - 1), side: -1 }));
          }
        }
        if (!touched) {
          const body = close.number > open.number + 1 ? state.doc.sliceString(state.doc.line(open.number + 1).from, state.doc.line(close.number - 1).to) : '';
          const indent = open.text.length - open.text.trimStart().length;
          out.add(open.from + indent, open.to, Decoration.replace({ widget: new HeaderWidget(meta, body) }));
          out.hide(marks[marks.length - 1].from, marks[marks.length - 1].to);
        }
        return false;
      },
    });
  }
  return out.finish();
});

// Mermaid diagrams drawn in place of their fenced blocks. The diagram engine is imported on the first
// diagram only and runs in its strict security mode; its drawing is the engine's sanitised SVG.
import type { EditorState } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { commands } from '../../lib/commands';
import { fenceAt, fenceLines, indexedLines } from './line-index';
import { blockField, BlockWidget, type Candidate, replaceLines } from './registry';
import { normaliseXychart } from './xychart';

type Mermaid = typeof import('mermaid').default;

/** Which engine the site draws its diagrams with; the editor always draws with its own, but reads the
 * diagrams the way that engine does. */
export type DiagramRenderer = 'pele' | 'mermaid' | 'merman';

let engine: Promise<Mermaid> | null = null;
let engineTheme: string | null = null;

const currentTheme = () => (document.documentElement.classList.contains('vk-light') ? 'default' : 'dark');

/** The diagram engine, loaded once, set to the interface's current theme. */
export async function loadMermaid(): Promise<Mermaid> {
  const mermaid = await (engine ??= import('mermaid').then(({ default: m }) => m));
  const theme = currentTheme();
  if (engineTheme !== theme) {
    // Without suppressErrorRendering the engine leaves its own error drawing in the page's body when a
    // diagram does not parse, which grows the page under the editor; the widget shows the error itself.
    mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme, suppressErrorRendering: true });
    engineTheme = theme;
  }
  return mermaid;
}

/** The drawn diagrams in the page, drawn again when the interface switches between light and dark. */
const shown = new Map<HTMLElement, { code: string; view: EditorView }>();
let themeWatch: MutationObserver | null = null;

function watchTheme(): void {
  if (themeWatch || typeof MutationObserver === 'undefined') return;
  let theme = currentTheme();
  themeWatch = new MutationObserver(() => {
    if (currentTheme() === theme) return;
    theme = currentTheme();
    for (const [el, { code, view }] of shown) void draw(el, code, view);
  });
  themeWatch.observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
}

/** The short form of a drawing error: its first line without a trailing ":" or ".", and its last line when
 * that says more than a pointer. */
export function shortError(message: string): string {
  const lines = message.split('\n').map((l) => l.trim()).filter(Boolean);
  const first = (lines[0] ?? 'This diagram could not be drawn').replace(/[:.]$/, '');
  if (lines.length > 1) {
    const last = lines[lines.length - 1];
    if (!last.startsWith('-') && !last.startsWith('^')) return `${first}: ${last}`;
  }
  return first;
}

let counter = 0;

/** Waits until `el` is in the page, one animation frame at a time, at most 60. */
function whenAttached(el: HTMLElement): Promise<boolean> {
  return new Promise((resolve) => {
    let frames = 0;
    const check = () => {
      if (el.isConnected) resolve(true);
      else if (++frames >= 60) resolve(false);
      else requestAnimationFrame(check);
    };
    check();
  });
}

async function draw(el: HTMLElement, code: string, view: EditorView): Promise<void> {
  try {
    const mermaid = await loadMermaid();
    if (!(await whenAttached(el))) return;
    const { svg } = await mermaid.render(`vk-mermaid-${++counter}`, code);
    // The engine's output in strict mode: sanitised, with no script or handler.
    el.innerHTML = svg;
    el.classList.remove('vk-mermaid-failed');
  } catch (error) {
    el.textContent = '';
    // The drawing area centres a diagram in a row; the note and the source stack at full width instead.
    el.classList.add('vk-mermaid-failed');
    const note = el.appendChild(document.createElement('div'));
    note.className = 'vk-mermaid-error';
    note.textContent = `Mermaid: ${shortError(error instanceof Error ? error.message : String(error))}`;
    const pre = el.appendChild(document.createElement('pre'));
    pre.className = 'vk-mermaid-source';
    pre.textContent = code;
  }
  view.requestMeasure();
}

class DiagramWidget extends BlockWidget {
  constructor(readonly code: string) {
    super(220);
  }
  destroy(dom: HTMLElement) {
    shown.delete(dom);
  }
  key() {
    return this.code;
  }
  render(view: EditorView) {
    const el = document.createElement('div');
    el.className = 'vk-mermaid';
    el.textContent = 'Drawing diagram…';
    el.addEventListener('click', (event) => {
      const link = (event.target as Element).closest?.('a');
      if (!link) return;
      event.preventDefault();
      const href = link.getAttribute('href') ?? link.getAttribute('xlink:href') ?? '';
      if (/^https?:/i.test(href)) void commands.openUrl(href).catch(() => {});
    });
    shown.set(el, { code: this.code, view });
    watchTheme();
    void draw(el, this.code, view);
    return el;
  }
}

interface Diagram extends Candidate {
  code: string;
}

function findDiagrams(state: EditorState, from: number, to: number, renderer: DiagramRenderer): Diagram[] {
  const found: Diagram[] = [];
  for (const start of indexedLines(state, fenceLines, from, to)) {
    const fence = fenceAt(state, start);
    if (!fence || fence.getChildren('CodeMark').length < 2) continue;
    const info = fence.getChild('CodeInfo');
    if (!info || state.doc.sliceString(info.from, info.to).trim() !== 'mermaid') continue;
    const open = state.doc.lineAt(fence.from);
    const close = state.doc.lineAt(fence.to);
    if (fence.from !== open.from || fence.to !== close.to || close.number <= open.number) continue;
    const code = state.doc.sliceString(open.to + 1, close.from).trim();
    if (code) found.push({ from: open.from, to: close.to, code: renderer === 'merman' ? normaliseXychart(code) : code });
  }
  return found;
}

/** Diagrams drawn away from the selection, read the way the site's renderer (asked when they are found)
 * reads them. */
export function diagrams(renderer: () => DiagramRenderer = () => 'mermaid') {
  return [
    fenceLines,
    blockField<Diagram>({
      find: (state, from, to) => findDiagrams(state, from, to, renderer()),
      draw: (state, d) => [replaceLines(state, d.from, d.to, new DiagramWidget(d.code))],
    }),
  ];
}

// Mermaid diagrams drawn in place of their fenced blocks. The diagram engine is imported on the first
// diagram only and runs in its strict security mode; its drawing is the engine's sanitised SVG.
import type { EditorState } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { commands } from '../../shell/commands';
import { fenceAt, fenceLines, indexedLines } from './line-index';
import { blockField, BlockWidget, type Candidate, replaceLines } from './registry';

type Mermaid = typeof import('mermaid').default;

let engine: Promise<Mermaid> | null = null;

/** The diagram engine, loaded once. */
export function loadMermaid(): Promise<Mermaid> {
  return (engine ??= import('mermaid').then(({ default: mermaid }) => {
    mermaid.initialize({
      startOnLoad: false,
      securityLevel: 'strict',
      theme: document.documentElement.classList.contains('vk-light') ? 'default' : 'dark',
    });
    return mermaid;
  }));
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
  } catch (error) {
    el.textContent = '';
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
    void draw(el, this.code, view);
    return el;
  }
}

interface Diagram extends Candidate {
  code: string;
}

function findDiagrams(state: EditorState, from: number, to: number): Diagram[] {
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
    if (code) found.push({ from: open.from, to: close.to, code });
  }
  return found;
}

/** Diagrams drawn away from the selection. */
export function diagrams() {
  return [
    fenceLines,
    blockField<Diagram>({
      find: findDiagrams,
      draw: (state, d) => [replaceLines(state, d.from, d.to, new DiagramWidget(d.code))],
    }),
  ];
}

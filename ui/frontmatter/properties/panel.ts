// The properties panel as an editor extension: a state field that shows a note's frontmatter block as a panel
// of fields (an atomic range the cursor steps over), or an error panel above the text when the block is not
// a mapping. Each panel edit is one transaction through the frontmatter writer, so one undo reverts it.
import { EditorSelection, EditorState, type Extension, RangeSet, StateEffect, StateField, Transaction } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, WidgetType } from '@codemirror/view';
import { isolateHistory, undo } from '@codemirror/commands';
import { frontmatterRange } from '../block';
import { readEntries, type Entry } from '../entries';
import { replaceEntries } from '../note';
import { emptyContext, type PanelContext, type PanelHost } from './context';
import { CONTROLLER, PanelController } from './controller';
import { panelTheme } from './style';

/** Redraws every panel (after schemas, content types or chosen types change). */
export const refreshPanels = StateEffect.define<null>();

/** What the panel extension is given: the context of the active note, and whether reading mode hides the
 * block. */
/** The note a panel belongs to, in an editor that shows one note of several at a time. */
export interface PanelOwner {
  /** Whether the editor shows this note now. */
  isCurrent: () => boolean;
  /** Writes the entries into this note while the editor shows another one. */
  writeParked: (entries: Entry[]) => void;
}

export interface PanelOptions {
  getContext?: (view: EditorView) => PanelContext;
  hideInReading?: () => boolean;
  owner?: PanelOwner;
}

class PanelWidget extends WidgetType {
  constructor(readonly body: string, readonly generation: number, readonly options: PanelOptions) {
    super();
  }

  eq(other: PanelWidget): boolean {
    return other.body === this.body && other.generation === this.generation;
  }

  toDOM(view: EditorView): HTMLElement {
    const dom = new PanelController(hostFor(view, this.options), this.body).dom;
    dom.dataset.generation = String(this.generation);
    return dom;
  }

  updateDOM(dom: HTMLElement): boolean {
    const controller = (dom as unknown as Record<symbol, PanelController | undefined>)[CONTROLLER];
    if (!controller) return false;
    if (controller.dom.dataset.generation !== String(this.generation)) {
      controller.dom.dataset.generation = String(this.generation);
      controller.sync(this.body, true);
    } else controller.sync(this.body);
    return true;
  }

  ignoreEvent(): boolean {
    return true;
  }
}

class InvalidWidget extends WidgetType {
  eq(): boolean {
    return true;
  }

  toDOM(view: EditorView): HTMLElement {
    const outer = document.createElement('div');
    outer.className = 'vk-fm-invalid-panel';
    outer.contentEditable = 'false';
    const box = document.createElement('div');
    box.className = 'vk-fm-invalid-box';
    outer.append(box);
    const title = document.createElement('span');
    title.className = 'vk-fm-invalid-title';
    title.textContent = 'Invalid frontmatter';
    const show = document.createElement('button');
    show.type = 'button';
    show.className = 'vk-fm-show-source';
    show.textContent = 'Show source';
    show.addEventListener('click', () => {
      const at = view.state.doc.toString().startsWith('\uFEFF') ? 1 : 0;
      view.dispatch({ selection: EditorSelection.cursor(at), scrollIntoView: true });
      view.focus();
    });
    box.append(title, show);
    return outer;
  }

  ignoreEvent(): boolean {
    return true;
  }
}

class HiddenWidget extends WidgetType {
  eq(): boolean {
    return true;
  }

  toDOM(): HTMLElement {
    const hidden = document.createElement('div');
    hidden.className = 'vk-fm-hidden';
    hidden.hidden = true;
    return hidden;
  }
}

function hostFor(view: EditorView, options: PanelOptions): PanelHost {
  const host: PanelHost = {
    ctx: options.getContext?.(view) ?? emptyContext(),
    commit(entries: Entry[]) {
      const apply = () => {
        // A field left as its tab is: the editor shows another note now, which these entries must not reach.
        if (options.owner && !options.owner.isCurrent()) {
          options.owner.writeParked(entries);
          return;
        }
        const edit = replaceEntries(view.state.doc.toString(), entries);
        if (!edit.ok || !edit.change) return;
        view.dispatch({
          changes: edit.change,
          annotations: [isolateHistory.of('full'), Transaction.userEvent.of('input.frontmatter')],
        });
      };
      // An edit that arrives while the editor is updating (a blur during a redraw) waits one microtask.
      if ((view as unknown as { updateState: number }).updateState !== 0) queueMicrotask(apply);
      else apply();
    },
    undo() {
      undo(view);
    },
    focusEditorBody() {
      const range = frontmatterRange(view.state.doc.toString());
      const line = range ? view.state.doc.lineAt(range.to) : null;
      const at = line ? (line.number < view.state.doc.lines ? view.state.doc.line(line.number + 1).from : line.to) : 0;
      view.dispatch({ selection: EditorSelection.cursor(at), scrollIntoView: true });
      view.focus();
    },
    readOnly: () => view.state.readOnly,
  };
  return host;
}

interface PanelValue {
  generation: number;
  set: DecorationSet;
  /** The end of the block's closing line, or null without a block. */
  end: number | null;
}

function decorations(state: EditorState, generation: number, options: PanelOptions): PanelValue {
  const doc = state.doc.toString();
  const range = frontmatterRange(doc);
  const value = (set: DecorationSet): PanelValue => ({ generation, set, end: range?.to ?? null });
  if (!range) return value(Decoration.none);
  if (state.readOnly && options.hideInReading?.()) {
    return value(Decoration.set(Decoration.replace({ widget: new HiddenWidget(), block: true }).range(range.from, range.to)));
  }
  if (!readEntries(range.body).ok) {
    return value(Decoration.set(Decoration.widget({ widget: new InvalidWidget(), block: true, side: -1 }).range(range.from)));
  }
  return value(Decoration.set(
    Decoration.replace({ widget: new PanelWidget(range.body, generation, options), block: true }).range(range.from, range.to),
  ));
}

/** Whether every change of `tr` lies after the end of the block's closing line, where it cannot change the block. */
function onlyBelow(tr: Transaction, end: number | null): boolean {
  if (end === null) return false;
  let below = true;
  tr.changes.iterChangedRanges((fromA) => {
    if (fromA <= end) below = false;
  });
  return below;
}

/** Text typed, pasted or dropped at the end of the block's closing line goes on the line below it: joined to
 * the closing "---" it would end the block, and the whole frontmatter would turn into body text. The caret
 * stands there after a click below a note that is all frontmatter. */
const writeBelowBlock = EditorState.transactionFilter.of((tr) => {
  if (!tr.docChanged || !tr.isUserEvent('input') || tr.isUserEvent('input.frontmatter')) return tr;
  const doc = tr.startState.doc;
  let inserted: { at: number; text: string } | null = null;
  let other = false;
  tr.changes.iterChanges((fromA, toA, _fromB, _toB, text) => {
    if (fromA === toA && !inserted) inserted = { at: fromA, text: text.toString() };
    else other = true;
  });
  if (!inserted || other) return tr;
  // Only an insertion at the end of a closing marker's line can join it; the block is looked for then alone,
  // so typing in a long note does not read it all.
  const { at: insertAt } = inserted as { at: number };
  const line = doc.lineAt(insertAt);
  if (insertAt !== line.to || !/^(?:---|\.\.\.)\s*$/.test(line.text)) return tr;
  const range = frontmatterRange(doc.toString());
  if (!range || range.to !== insertAt) return tr;
  const { text } = inserted as { text: string };
  if (text.startsWith('\n')) return tr;
  const below = range.to < doc.length;
  const at = below ? range.to + 1 : range.to;
  const insert = below ? text : `\n${text}`;
  return {
    changes: { from: at, insert },
    selection: EditorSelection.cursor(at + insert.length),
    scrollIntoView: true,
    userEvent: tr.annotation(Transaction.userEvent),
  };
});

/** The panel extension. */
export function frontmatterPanel(options: PanelOptions = {}): Extension {
  const field = StateField.define<PanelValue>({
    create: (state) => decorations(state, 0, options),
    update(value, tr) {
      const bumped = tr.effects.some((e) => e.is(refreshPanels));
      const generation = bumped ? value.generation + 1 : value.generation;
      const readOnlyChanged = tr.startState.readOnly !== tr.state.readOnly;
      if (!tr.docChanged && !bumped && !readOnlyChanged && !tr.reconfigured) return value;
      // Typing in the body leaves the block as it is: no need to read the whole note again.
      if (!bumped && !readOnlyChanged && !tr.reconfigured && onlyBelow(tr, value.end)) return { ...value, set: value.set.map(tr.changes) };
      return decorations(tr.state, generation, options);
    },
    provide: (f) => [
      EditorView.decorations.from(f, (value) => value.set),
      EditorView.atomicRanges.of((view) => {
        const set = view.state.field(f).set;
        const builder: { from: number; to: number }[] = [];
        set.between(0, view.state.doc.length, (from, to) => {
          if (to > from) builder.push({ from, to });
        });
        return RangeSet.of(builder.map(({ from, to }) => Decoration.mark({}).range(from, to)));
      }),
    ],
  });
  return [
    field,
    panelTheme,
    writeBelowBlock,
    // A press outside a focused panel takes the focus out of it, back to the editor.
    EditorView.domEventHandlers({
      mousedown(event) {
        const active = document.activeElement;
        const panel = active?.closest('.vk-fm-panel');
        if (panel && !panel.contains(event.target as Node)) (active as HTMLElement).blur();
        return false;
      },
    }),
  ];
}

/** Folds or unfolds the properties panel shown inside `root` (the editor's element); false when the note shows
 * none (no frontmatter, or source mode). */
export function toggleFrontmatterPanel(root: ParentNode): boolean {
  const dom = root.querySelector('.vk-fm-panel');
  const controller = dom ? (dom as unknown as Record<symbol, PanelController | undefined>)[CONTROLLER] : undefined;
  controller?.toggleCollapsed();
  return !!controller;
}

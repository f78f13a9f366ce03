// Rows of pictures: a line of only images is replaced by a row of its pictures, consecutive such lines by one
// row, and a paragraph of images the site lays out as a grid by that grid. A line with text keeps it and shows
// its pictures below; so does a run the selection is in, unless it holds the picked image.
import { syntaxTree } from '@codemirror/language';
import { type EditorState, Facet, type Range, RangeSet, RangeValue, StateEffect, StateField, type Text, type Transaction } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, type WidgetType } from '@codemirror/view';
import { blockRegistry } from '../blocks/registry';
import { lineIndex, linesFrom } from '../blocks/line-index';
import type { ImageGridRules } from '../../markdown/dialect/grid-rules';
import { type ImageItem, lineItems } from './items';
import { pictureVersion } from './pictures';

/** What the pictures need from the editor. */
export interface InlineImageContext {
  /** The absolute path a reference names, or null (not found, or not known yet). */
  resolve(src: string): string | null;
  load(path: string): Promise<Uint8Array>;
  /** Whether the site renders "![[...]]" embeds. */
  wikiEmbeds: boolean;
  /** The site's grid rules when it renders image grids, else null. */
  imageGrids(): ImageGridRules | null;
}

export interface Picked {
  from: number;
  to: number;
  /** Picked while its row was shown below its source: the source stays shown. */
  keepSource: boolean;
}

export interface RowPicture {
  item: ImageItem;
  path: string;
  version: number;
}

export interface Row {
  /** The lines the row belongs to. */
  from: number;
  to: number;
  pictures: RowPicture[];
  /** The lines are replaced by the row (else it is drawn after them). */
  replaces: boolean;
  /** The grid's image count (1 to 6), or 0 for a plain row. */
  grid: number;
  picked: number;
}

/** Draw the pictures again: files changed or resolved, or the grid rules arrived. */
export const refreshImages = StateEffect.define<null>();
/** Picks an image, or unpicks with null. */
export const pickImage = StateEffect.define<Picked | null>();

/** The picked image; any other change of the text or the selection unpicks, except moving its line. */
export const pickedImage = StateField.define<Picked | null>({
  create: () => null,
  update(value, tr) {
    for (const e of tr.effects) if (e.is(pickImage)) return e.value;
    if (!value) return value;
    if (tr.isUserEvent('move.line')) {
      const head = tr.state.selection.main.head;
      return { ...value, from: head - (value.to - value.from), to: head };
    }
    return tr.docChanged || tr.selection ? null : value;
  },
  provide: (f) => EditorView.editorAttributes.from(f, (p): Record<string, string> => (p ? { class: 'vk-image-picked' } : {})),
});

/** Regions whose image source stays shown while their pictures are drawn below: links there keep their marks. */
export const shownImageSources = Facet.define<RangeSet<RangeValue>, readonly RangeSet<RangeValue>[]>();

export const imageLines = lineIndex((text) => text.includes('!['));

interface LineImages {
  from: number;
  to: number;
  number: number;
  pictures: (RowPicture | null)[];
  /** Only images on the line, all of them found. */
  image: boolean;
}

const HARD_BREAK = /(?: {2,}|\\)$/;
const blank = (text: string) => text.trim() === '';

function readLines(state: EditorState, context: InlineImageContext): LineImages[] {
  const out: LineImages[] = [];
  for (const start of linesFrom(state, imageLines)) {
    const line = state.doc.lineAt(start);
    const items = lineItems(state, line, context.wikiEmbeds);
    if (!items.length) continue;
    let rest = '';
    let at = line.from;
    for (const item of items) {
      rest += state.doc.sliceString(at, item.from);
      at = item.to;
    }
    rest += state.doc.sliceString(at, line.to);
    const pictures = items.map((item) => {
      const path = context.resolve(item.src);
      return path ? { item, path, version: pictureVersion(path) } : null;
    });
    out.push({ from: line.from, to: line.to, number: line.number, pictures, image: blank(rest) && pictures.every(Boolean) });
  }
  return out;
}

/** Whether a run of lines is exactly one paragraph without hard line breaks. */
function oneParagraph(state: EditorState, run: LineImages[]): boolean {
  const doc = state.doc;
  const first = run[0].number;
  const last = run[run.length - 1].number;
  if (first > 1 && !blank(doc.line(first - 1).text)) return false;
  if (last < doc.lines && !blank(doc.line(last + 1).text)) return false;
  return run.slice(0, -1).every((l) => !HARD_BREAK.test(doc.line(l.number).text));
}

function gridCount(state: EditorState, run: LineImages[], pictures: RowPicture[], rules: ImageGridRules | null): number {
  if (!rules || pictures.length < 2) return 0;
  if (rules.skipsSized && pictures.some((p) => p.item.size)) return 0;
  return oneParagraph(state, run) ? Math.min(6, pictures.length) : 0;
}

const touches = (state: EditorState, from: number, to: number) => state.selection.ranges.some((r) => r.from <= to && r.to >= from);

const built = new WeakMap<EditorState, Row[]>();

/** The rows of a state, in document order (built once per state). */
export function rowsOf(state: EditorState, context: InlineImageContext): Row[] {
  let rows = built.get(state);
  if (!rows) built.set(state, (rows = buildRows(state, context, state.field(pickedImage))));
  return rows;
}

function buildRows(state: EditorState, context: InlineImageContext, picked: Picked | null): Row[] {
  const editable = state.facet(EditorView.editable);
  const rules = context.imageGrids();
  const rows: Row[] = [];
  const pickedIn = (pictures: RowPicture[]) => (picked ? pictures.findIndex((p) => p.item.from === picked.from && p.item.to === picked.to) : -1);
  let run: LineImages[] = [];
  const endRun = () => {
    if (!run.length) return;
    const pictures = run.flatMap((l) => l.pictures as RowPicture[]);
    const from = run[0].from;
    const to = run[run.length - 1].to;
    const index = pickedIn(pictures);
    const showSource = editable && touches(state, from, to) && (index < 0 || picked!.keepSource);
    rows.push({ from, to, pictures, replaces: !showSource, grid: gridCount(state, run, pictures, rules), picked: index });
    run = [];
  };
  for (const line of readLines(state, context)) {
    if (line.image) {
      if (run.length && run[run.length - 1].number !== line.number - 1) endRun();
      run.push(line);
      continue;
    }
    endRun();
    const pictures = line.pictures.filter((p): p is RowPicture => p !== null);
    if (pictures.length) rows.push({ from: line.from, to: line.to, pictures, replaces: false, grid: 0, picked: pickedIn(pictures) });
  }
  endRun();
  return rows;
}

export interface RowsValue {
  decorations: DecorationSet;
  replaced: RangeSet<RangeValue>;
  shown: RangeSet<RangeValue>;
  /** The starts of the rows' regions the selection touches. */
  touched: readonly number[];
  /** How far the syntax tree reached when the rows were built: images further on are not found yet. */
  parsedTo: number;
}

class Region extends RangeValue {}
const region = new Region();

function touchedRegions(state: EditorState, sets: readonly RangeSet<RangeValue>[]): number[] {
  const starts = new Set<number>();
  for (const range of state.selection.ranges) {
    for (const set of sets) set.between(range.from, range.to, (from, to) => void (from <= range.to && to >= range.from && starts.add(from)));
  }
  return [...starts].sort((a, b) => a - b);
}

/** Whether a change reaches a line holding an image, or the line next to one (which can join or end a run). */
function reachesImages(tr: Transaction): boolean {
  const near = (doc: Text, from: number, to: number) => {
    const first = doc.lineAt(from).number;
    const last = doc.lineAt(to).number;
    for (let n = Math.max(1, first - 1); n <= Math.min(doc.lines, last + 1); n++) if (doc.line(n).text.includes('![')) return true;
    return false;
  };
  let found = false;
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    found ||= near(tr.startState.doc, fromA, toA) || near(tr.state.doc, fromB, toB);
  });
  return found;
}

const sameList = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** A state field drawing `rows(state)` with `widget`. It builds them anew only when a change reaches an
 * image, the selection comes to or leaves a row, a picture is picked, or the pictures are refreshed; any
 * other change only moves what is drawn, so typing away from pictures costs next to nothing. */
export function rowsField(rows: (state: EditorState) => Row[], widget: (row: Row, editable: boolean) => WidgetType) {
  const compute = (state: EditorState): RowsValue => {
    const editable = state.facet(EditorView.editable);
    const decorations: Range<Decoration>[] = [];
    const replaced: Range<Region>[] = [];
    const shown: Range<Region>[] = [];
    for (const row of rows(state)) {
      if (row.replaces) {
        decorations.push(Decoration.replace({ widget: widget(row, editable), block: true }).range(row.from, row.to));
        replaced.push(region.range(row.from, row.to));
      } else {
        decorations.push(Decoration.widget({ widget: widget(row, editable), block: true, side: 1 }).range(row.to));
        shown.push(region.range(row.from, row.to));
      }
    }
    const sets = [RangeSet.of(replaced, true), RangeSet.of(shown, true)];
    return {
      decorations: Decoration.set(decorations, true),
      replaced: sets[0],
      shown: sets[1],
      touched: touchedRegions(state, sets),
      parsedTo: syntaxTree(state).length,
    };
  };
  return StateField.define<RowsValue>({
    create: compute,
    update(value, tr) {
      if (tr.reconfigured || tr.effects.some((e) => e.is(refreshImages) || e.is(pickImage))) return compute(tr.state);
      if (tr.startState.field(pickedImage, false) !== tr.state.field(pickedImage)) return compute(tr.state);
      if (tr.docChanged && reachesImages(tr)) return compute(tr.state);
      const parsedTo = tr.docChanged ? tr.changes.mapPos(value.parsedTo, 1) : value.parsedTo;
      if (syntaxTree(tr.state).length > parsedTo) return compute(tr.state);
      if (!tr.docChanged && !tr.selection) return value;
      const next = tr.docChanged
        ? {
            ...value,
            decorations: value.decorations.map(tr.changes),
            replaced: value.replaced.map(tr.changes),
            shown: value.shown.map(tr.changes),
            touched: value.touched.map((pos) => tr.changes.mapPos(pos)),
            parsedTo,
          }
        : value;
      const touched = touchedRegions(tr.state, [next.replaced, next.shown]);
      if (!sameList(touched, next.touched)) return compute(tr.state);
      return next;
    },
    provide: (f) => [
      EditorView.decorations.from(f, (v) => v.decorations),
      blockRegistry.from(f, (v) => v.replaced),
      shownImageSources.from(f, (v) => v.shown),
    ],
  });
}


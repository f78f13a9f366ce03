// Callouts ("> [!type]" quotes) and directive blocks (":::type" … ":::"), drawn with a title in place of
// their marker; collapsible callouts fold their body away.
import { syntaxTree } from '@codemirror/language';
import { type EditorState, type Range, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, WidgetType } from '@codemirror/view';
import { commands } from '../../lib/commands';
import { selectionTouches } from '../live/reveal';
import { allCandidates, blockField, type Candidate, pressToSource } from './registry';
import { indexedLines, inCode, lineIndex, linesFrom } from './line-index';
import { customIconStyle, installCalloutIcons, loadDirectiveIcons, directiveIconsLoaded } from './callout-icons';

const HEAD = /^(\s*(?:>\s?)+)\[!([A-Za-z0-9-]+)\]([+-]?) ?/;

const lineDeco = new Map<string, Decoration>();
function lineClass(cls: string): Decoration {
  let deco = lineDeco.get(cls);
  if (!deco) lineDeco.set(cls, (deco = Decoration.line({ class: cls })));
  return deco;
}

const upperFirst = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/** The classes of a callout-like region's lines: all lines, then the first and the last extra. */
function regionLines(state: EditorState, from: number, lastLine: number, type: string): Range<Decoration>[] {
  const out: Range<Decoration>[] = [];
  const first = state.doc.lineAt(from);
  for (let n = first.number; n <= lastLine; n++) {
    const line = state.doc.line(n);
    let cls = `cm-bq cm-callout cm-callout-${type}`;
    if (n === first.number) cls += ' cm-callout-head cm-callout-first';
    if (n === lastLine) cls += ' cm-callout-last';
    out.push(lineClass(cls).range(line.from));
  }
  return out;
}

/** The start of the line a widget is drawn on, read when it is pressed: a widget kept while the text
 * above it changes would otherwise hold a stale place. */
function lineOf(view: EditorView, dom: HTMLElement): number {
  return view.state.doc.lineAt(view.posAtDOM(dom)).from;
}

class TitleWidget extends WidgetType {
  constructor(readonly title: string, readonly type: string, readonly collapsible: boolean) {
    super();
  }
  eq(other: TitleWidget) {
    return other.title === this.title && other.type === this.type && other.collapsible === this.collapsible;
  }
  toDOM(view: EditorView) {
    const span = document.createElement('span');
    span.className = 'vk-callout-title';
    span.textContent = this.title;
    span.setAttribute('aria-label', `${this.type} callout`);
    span.addEventListener('mousedown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      if (this.collapsible) toggleCallout(view, lineOf(view, span));
      else pressToSource(view, span, event);
    });
    return span;
  }
  ignoreEvent() {
    return true;
  }
}

class ChevronWidget extends WidgetType {
  constructor(readonly collapsed: boolean) {
    super();
  }
  eq(other: ChevronWidget) {
    return other.collapsed === this.collapsed;
  }
  toDOM(view: EditorView) {
    const button = document.createElement('span');
    button.className = `vk-callout-chevron${this.collapsed ? ' vk-collapsed' : ''}`;
    button.setAttribute('role', 'button');
    button.setAttribute('aria-label', this.collapsed ? 'Expand callout' : 'Collapse callout');
    button.addEventListener('mousedown', (event) => {
      event.preventDefault();
      toggleCallout(view, lineOf(view, button));
    });
    return button;
  }
  ignoreEvent() {
    return true;
  }
}

const setCollapsed = StateEffect.define<{ from: number; collapsed: boolean }>({
  map: (value, changes) => ({ from: changes.mapPos(value.from), collapsed: value.collapsed }),
});

/** The collapse state of callouts, by the position of their first line; an entry whose line goes is dropped. */
export const calloutCollapse = StateField.define<ReadonlyMap<number, boolean>>({
  create: () => new Map(),
  update(map, tr) {
    let next = map;
    if (tr.docChanged && map.size) {
      const mapped = new Map<number, boolean>();
      for (const [from, collapsed] of map) {
        const to = tr.changes.mapPos(from, 1, 2);
        if (to !== null && to !== undefined) mapped.set(tr.state.doc.lineAt(to).from, collapsed);
      }
      next = mapped;
    }
    for (const effect of tr.effects) {
      if (effect.is(setCollapsed)) {
        if (next === map) next = new Map(map);
        (next as Map<number, boolean>).set(effect.value.from, effect.value.collapsed);
      }
    }
    return next;
  },
});

interface Callout extends Candidate {
  type: string;
  sign: string;
  markerFrom: number;
  markerTo: number;
  hasTitle: boolean;
}

function findCallouts(state: EditorState, from: number, to: number): Callout[] {
  const found: Callout[] = [];
  for (const start of indexedLines(state, calloutHeads, from, to)) {
    const line = state.doc.lineAt(start);
    const m = HEAD.exec(line.text);
    if (!m) continue;
    let quote = syntaxTree(state).resolveInner(line.from + m[1].search(/>/), 1);
    while (quote.name !== 'Blockquote' && quote.parent) quote = quote.parent;
    if (quote.name !== 'Blockquote' || state.doc.lineAt(quote.from).number !== line.number) continue;
    const markerFrom = line.from + m[1].length;
    const markerTo = line.from + m[0].length;
    found.push({
      from: line.from,
      to: quote.to,
      type: m[2].toLowerCase(),
      sign: m[3],
      markerFrom,
      markerTo,
      hasTitle: line.text.slice(m[0].length).trim() !== '',
    });
  }
  return found;
}

const isCalloutHead = (text: string) => text.includes('[!');
const calloutHeads = lineIndex(isCalloutHead);

function isCollapsed(state: EditorState, c: Callout): boolean {
  if (!c.sign) return false;
  return state.field(calloutCollapse).get(c.from) ?? c.sign === '-';
}

/** Toggles the callout whose first line starts at `from`; collapsing moves a cursor out of its body first. */
export function toggleCallout(view: EditorView, from: number): void {
  const c = findCallouts(view.state, from, from).find((x) => x.from === from);
  if (!c || !c.sign) return;
  const collapsed = !isCollapsed(view.state, c);
  const first = view.state.doc.lineAt(from);
  const head = view.state.selection.main.head;
  const inBody = head > first.to && head <= c.to;
  view.dispatch({
    effects: setCollapsed.of({ from, collapsed }),
    ...(collapsed && inBody ? { selection: { anchor: first.to } } : {}),
  });
}

const lastLineOf = (state: EditorState, c: Callout) => state.doc.lineAt(c.to).number;

const writtenTitle = Decoration.mark({ class: 'vk-callout-title-text' });

function drawCallout(state: EditorState, c: Callout): Range<Decoration>[] {
  const lastLine = lastLineOf(state, c);
  const out = regionLines(state, c.from, lastLine, c.type);
  const first = state.doc.lineAt(c.from);
  const collapsed = isCollapsed(state, c);
  const bodyTouched = lastLine > first.number && selectionTouches(state, first.to + 1, c.to);
  if (!selectionTouches(state, first.from, first.to)) {
    const title = c.hasTitle ? '' : upperFirst(c.type);
    out.push(Decoration.replace({ widget: new TitleWidget(title, c.type, !!c.sign) }).range(c.markerFrom, c.markerTo));
    // A written title reads as the title: in the callout's colour, like the type's name when there is none.
    if (c.hasTitle && c.markerTo < first.to) out.push(writtenTitle.range(c.markerTo, first.to));
  }
  if (c.sign) out.push(Decoration.widget({ widget: new ChevronWidget(collapsed && !bodyTouched), side: 1 }).range(first.to));
  if (collapsed && !bodyTouched && lastLine > first.number) {
    out[0] = lineClass(`cm-bq cm-callout cm-callout-${c.type} cm-callout-head cm-callout-first cm-callout-collapsed`).range(first.from);
    out.splice(1, lastLine - first.number);
    out.push(Decoration.replace({}).range(first.to, c.to));
  }
  return out;
}

/** Callouts: a title in place of the marker, collapsible ones folding their body. */
export function callouts() {
  installCalloutIcons();
  const field = blockField<Callout>({
    find: findCallouts,
    draw: drawCallout,
    drawTouched: drawCallout,
    register: false,
    refind: (tr) => tr.effects.some((e) => e.is(setCollapsed)),
  });
  return [calloutHeads, calloutCollapse, field, EditorView.atomicRanges.of((view) => collapsedBodies(view.state, allCandidates(view.state.field(field))))];
}

function collapsedBodies(state: EditorState, callouts: readonly Callout[]) {
  const ranges: Range<Decoration>[] = [];
  for (const c of callouts) {
    const first = state.doc.lineAt(c.from);
    if (isCollapsed(state, c) && lastLineOf(state, c) > first.number && !selectionTouches(state, first.to + 1, c.to)) {
      ranges.push(Decoration.mark({}).range(first.to, c.to));
    }
  }
  return Decoration.set(ranges, true);
}

// ---- directives ----

const DIRECTIVE_TYPES: Record<string, string> = { note: 'info', tip: 'tip', important: 'important', warning: 'warning', caution: 'danger' };

export interface DirectiveHead {
  type: string;
  written: string;
  title: string;
  icon: string | null;
}

/** The mapped type, shown title and icon of a directive head line, or null when it is not one. */
export function parseDirectiveHead(text: string, starlight = false): DirectiveHead | null {
  const t = text.trim();
  const m = /^:::([A-Za-z][\w-]*)(.*)$/.exec(t);
  if (!m) return null;
  const written = m[1].toLowerCase();
  let rest = m[2];
  let title = '';
  let icon: string | null = null;
  const bracket = /^\[([^\]]*)\]/.exec(rest);
  if (bracket) {
    title = bracket[1].trim();
    rest = rest.slice(bracket[0].length);
  }
  const braces = /^\{([^}]*)\}/.exec(rest);
  if (braces) {
    for (const a of braces[1].matchAll(/([\w-]+)=(?:"([^"]*)"|'([^']*)'|([^\s"'}]+))/g)) {
      const value = a[2] ?? a[3] ?? a[4] ?? '';
      if (a[1] === 'title') title = value;
      if (a[1] === 'icon') icon = value;
    }
    rest = rest.slice(braces[0].length);
  }
  if (!bracket && !braces) title = rest.trim();
  else if (rest.trim() !== '') return null;
  const type = written === 'caution' && starlight ? 'warning' : (DIRECTIVE_TYPES[written] ?? written);
  if (!title) title = written === 'caution' && !starlight ? 'Danger' : upperFirst(written);
  return { type, written, title, icon };
}

interface Directive extends Candidate {
  head: DirectiveHead;
  closeFrom: number;
}

const GITHUB_CARD = /^::github\{repo="([\w.-]+\/[\w.-]+)"\}$/;
const isDirectiveLine = (text: string) => text.trimStart().startsWith(':');
const directiveLines = lineIndex(isDirectiveLine);

function findDirectives(state: EditorState, from: number, to: number): Directive[] {
  const lines = linesFrom(state, directiveLines, from);
  const next = (): number | null => {
    for (let step = lines.next(); !step.done; step = lines.next()) if (!inCode(state, step.value)) return step.value;
    return null;
  };
  const found: Directive[] = [];
  for (let start = next(); start !== null && start <= to; start = next()) {
    const text = state.doc.lineAt(start).text;
    const head = text.trim() !== ':::' ? parseDirectiveHead(text) : null;
    if (!head) continue;
    let close = next();
    while (close !== null && state.doc.lineAt(close).text.trim() !== ':::') close = next();
    // With no closing line after it, no later head closes either.
    if (close === null) break;
    const closeLine = state.doc.lineAt(close);
    found.push({ from: start, to: closeLine.to, head, closeFrom: closeLine.from });
  }
  return found;
}

function drawDirective(state: EditorState, d: Directive, touched: boolean): Range<Decoration>[] {
  const headLine = state.doc.lineAt(d.from);
  const closeLine = state.doc.lineAt(d.closeFrom);
  const last = Math.max(headLine.number, closeLine.number - 1);
  const out = regionLines(state, d.from, last, d.head.type);
  const iconStyle = d.head.icon ? customIconStyle(d.head.icon) : null;
  if (iconStyle) out.push(Decoration.line({ class: 'cm-callout-custom-icon', attributes: { style: iconStyle } }).range(headLine.from));
  if (!touched || !selectionTouches(state, headLine.from, headLine.to)) {
    const indent = headLine.text.length - headLine.text.trimStart().length;
    out.push(Decoration.replace({ widget: new TitleWidget(d.head.title, d.head.type, false) }).range(headLine.from + indent, headLine.to));
  }
  if (!touched || !selectionTouches(state, closeLine.from, closeLine.to)) {
    out.push(Decoration.replace({}).range(closeLine.from > 0 ? closeLine.from - 1 : 0, closeLine.to));
  }
  return out;
}

class RepoCard extends WidgetType {
  constructor(readonly repo: string) {
    super();
  }
  eq(other: RepoCard) {
    return other.repo === this.repo;
  }
  get estimatedHeight() {
    return 68;
  }
  toDOM(view: EditorView) {
    const card = document.createElement('div');
    card.className = 'vk-block vk-repo-card';
    card.tabIndex = 0;
    card.setAttribute('role', 'link');
    card.setAttribute('aria-label', `GitHub repository ${this.repo}`);
    const title = card.appendChild(document.createElement('div'));
    title.className = 'vk-repo-card-title';
    title.textContent = this.repo.split('/')[1];
    const sub = card.appendChild(document.createElement('div'));
    sub.className = 'vk-repo-card-sub';
    sub.textContent = `github.com/${this.repo}`;
    const open = () => void commands.openUrl(`https://github.com/${this.repo}`).catch(() => {});
    card.addEventListener('mousedown', (event) => pressToSource(view, card, event));
    card.addEventListener('click', (event) => {
      if (event.detail === 0) open();
    });
    card.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        open();
      }
    });
    return card;
  }
  ignoreEvent() {
    return true;
  }
}

interface Repo extends Candidate {
  repo: string;
}

function findRepoCards(state: EditorState, from: number, to: number): Repo[] {
  const found: Repo[] = [];
  for (const start of indexedLines(state, directiveLines, from, to)) {
    const line = state.doc.lineAt(start);
    const m = GITHUB_CARD.exec(line.text.trim());
    if (m && !inCode(state, start)) found.push({ from: line.from, to: line.to, repo: m[1] });
  }
  return found;
}

/** Directive blocks (":::type" … ":::") and repository cards ("::github{repo=…}"); `starlight` tells, when
 * they are found, whether the site's theme is of that family. */
export function directives(starlight: () => boolean = () => false) {
  installCalloutIcons();
  return [
    directiveLines,
    loadDirectiveIcons,
    blockField<Directive>({
      find: (state, from, to) =>
        findDirectives(state, from, to).map((d) => (starlight() ? { ...d, head: parseDirectiveHead(state.doc.lineAt(d.from).text, true)! } : d)),
      draw: (state, d) => drawDirective(state, d, false),
      drawTouched: (state, d) => drawDirective(state, d, true),
      register: false,
      pairs: true,
      refind: (tr) => tr.effects.some((e) => e.is(directiveIconsLoaded)),
    }),
    blockField<Repo>({
      find: findRepoCards,
      draw: (state, r) => [Decoration.replace({ widget: new RepoCard(r.repo), block: true }).range(r.from, r.to)],
    }),
  ];
}

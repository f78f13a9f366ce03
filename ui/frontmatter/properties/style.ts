// The look of the properties panel, drawn from the app's colour properties so both schemes and the accent
// restyle it; the icon picker opens outside the editor and gets a page-wide sheet of its own.
import { EditorView } from '@codemirror/view';

export const panelTheme = EditorView.baseTheme({
  '.vk-fm-panel': {
    fontFamily: 'system-ui, sans-serif',
    fontSize: '13.5px',
    lineHeight: '1.4',
    color: 'var(--text)',
    // The editor measures a block widget by its box: spacing goes inside it as padding, never as margin.
    padding: '0 0 1.4em',
    cursor: 'default',
  },
  '.vk-fm-panel::after': { content: '""', display: 'block', height: '1px', marginTop: '0.6em', backgroundColor: 'var(--border)' },
  '.vk-fm-head': {
    display: 'flex',
    alignItems: 'center',
    gap: '6px',
    color: 'var(--text-dim)',
    fontSize: '12px',
    fontWeight: '600',
    letterSpacing: '0.03em',
    textTransform: 'uppercase',
    padding: '4px 0 6px',
    cursor: 'pointer',
    userSelect: 'none',
    borderRadius: '4px',
  },
  '.vk-fm-head:focus-visible, .vk-fm-row:focus-visible, .vk-fm-add:focus-visible': {
    outline: '2px solid var(--accent)',
    outlineOffset: '-2px',
  },
  '.vk-fm-collapsed .vk-fm-caret': { transform: 'rotate(-90deg)' },
  '.vk-fm-glyph': {
    display: 'inline-block',
    width: '15px',
    height: '15px',
    flex: 'none',
    backgroundColor: 'currentColor',
    maskSize: 'contain',
    maskRepeat: 'no-repeat',
    maskPosition: 'center',
    WebkitMaskSize: 'contain',
    WebkitMaskRepeat: 'no-repeat',
    WebkitMaskPosition: 'center',
  },
  '.vk-fm-rows': { display: 'flex', flexDirection: 'column', gap: '1px' },
  '.vk-fm-row': {
    position: 'relative',
    display: 'grid',
    gridTemplateColumns: '26px minmax(90px, 11rem) 1fr',
    alignItems: 'start',
    gap: '4px',
    padding: '2px 4px',
    borderRadius: '5px',
    minHeight: '30px',
  },
  '.vk-fm-row:hover, .vk-fm-row:focus-within': { backgroundColor: 'var(--bg-hover)' },
  '.vk-fm-row.vk-fm-flash': { backgroundColor: 'color-mix(in srgb, var(--accent) 25%, transparent)' },
  '.vk-fm-icon': {
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    width: '26px',
    height: '26px',
    padding: '0',
    border: 'none',
    borderRadius: '4px',
    background: 'none',
    color: 'var(--text-dim)',
    cursor: 'pointer',
  },
  '.vk-fm-icon:hover': { backgroundColor: 'var(--bg-active, var(--bg-2))', color: 'var(--text)' },
  '.vk-fm-mismatch .vk-fm-icon': { color: '#d29922' },
  '.vk-fm-key': {
    font: 'inherit',
    color: 'var(--text-dim)',
    background: 'none',
    border: '1px solid transparent',
    borderRadius: '4px',
    padding: '3px 6px',
    minWidth: '0',
    height: '26px',
    boxSizing: 'border-box',
  },
  '.vk-fm-key:focus': { outline: 'none', borderColor: 'var(--accent)', color: 'var(--text)', backgroundColor: 'var(--bg-1)' },
  '.vk-fm-key:disabled': { color: 'var(--text-dim)', opacity: '1' },
  '.vk-fm-value': { minWidth: '0', display: 'flex', alignItems: 'center', minHeight: '26px' },
  '.vk-fm-text': { display: 'flex', alignItems: 'center', gap: '8px', width: '100%', minWidth: '0' },
  '.vk-fm-text-area': {
    flex: '1',
    minWidth: '0',
    padding: '3px 6px',
    borderRadius: '4px',
    border: '1px solid transparent',
    whiteSpace: 'pre-wrap',
    overflowWrap: 'anywhere',
    outline: 'none',
    cursor: 'text',
  },
  '.vk-fm-text-area:empty::before': { content: 'attr(data-placeholder)', color: 'var(--text-faint)' },
  '.vk-fm-text-area:focus': { borderColor: 'var(--accent)', backgroundColor: 'var(--bg-1)' },
  '.vk-fm-link': { color: 'var(--accent)', textDecoration: 'underline', cursor: 'pointer' },
  '.vk-fm-wikilink': { cursor: 'text' },
  '.vk-fm-text-input, .vk-fm-number, .vk-fm-date-input, .vk-fm-list-input, .vk-fm-json': {
    font: 'inherit',
    color: 'var(--text)',
    background: 'none',
    border: '1px solid transparent',
    borderRadius: '4px',
    padding: '3px 6px',
    minWidth: '0',
    boxSizing: 'border-box',
  },
  '.vk-fm-text-input:focus, .vk-fm-number:focus, .vk-fm-date-input:focus, .vk-fm-json:focus': {
    outline: 'none',
    borderColor: 'var(--accent)',
    backgroundColor: 'var(--bg-1)',
  },
  '.vk-fm-number': { width: '10rem' },
  '.vk-fm-json': { width: '100%', fontFamily: 'var(--mono-font, monospace)', fontSize: '12.5px', resize: 'vertical' },
  '.vk-fm-json-items': { display: 'flex', flexDirection: 'column', gap: '4px' },
  '.vk-fm-tree, .vk-fm-tree-group': { display: 'flex', flexDirection: 'column', minWidth: '0' },
  '.vk-fm-tree-group .vk-fm-tree-group': { paddingLeft: '14px', borderLeft: '1px solid var(--border)', marginLeft: '4px' },
  '.vk-fm-tree-item': { display: 'grid', gridTemplateColumns: 'minmax(4rem, 9rem) minmax(0, 1fr)', alignItems: 'center', gap: '6px' },
  '.vk-fm-tree-key': { color: 'var(--text-dim)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', padding: '3px 6px' },
  'summary.vk-fm-tree-key': { cursor: 'pointer', color: 'var(--text)' },
  '.vk-fm-tree-input': {
    font: 'inherit',
    color: 'var(--text)',
    background: 'none',
    border: '1px solid transparent',
    borderRadius: '4px',
    padding: '2px 6px',
    minWidth: '0',
    width: '100%',
    boxSizing: 'border-box',
  },
  '.vk-fm-tree-input:focus': { outline: 'none', borderColor: 'var(--accent)', backgroundColor: 'var(--bg-1)' },
  '.vk-fm-checkbox': { width: '16px', height: '16px', margin: '5px 6px', accentColor: 'var(--accent)' },
  '.vk-fm-date': { display: 'flex', alignItems: 'center', gap: '2px' },
  '.vk-fm-date-input': { colorScheme: 'light dark' },
  '.vk-fm-date-picker': {
    border: 'none',
    background: 'none',
    color: 'var(--text-dim)',
    cursor: 'pointer',
    padding: '2px 6px',
    borderRadius: '4px',
  },
  '.vk-fm-date-picker:hover': { backgroundColor: 'var(--bg-active, var(--bg-2))' },
  '.vk-fm-list': { display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: '4px', padding: '2px 0', width: '100%' },
  '.vk-fm-pill': {
    display: 'inline-flex',
    alignItems: 'center',
    gap: '2px',
    padding: '1px 4px 1px 8px',
    borderRadius: '999px',
    backgroundColor: 'var(--bg-2)',
    border: '1px solid var(--border)',
    fontSize: '12.5px',
    maxWidth: '100%',
  },
  '.vk-fm-pill:focus': { outline: '2px solid var(--accent)', outlineOffset: '0' },
  '.vk-fm-pill.vk-fm-flash': { backgroundColor: 'color-mix(in srgb, var(--accent) 35%, transparent)' },
  '.vk-fm-pill-bad': { borderColor: '#e5534b', textDecoration: 'wavy underline #e5534b' },
  '.vk-fm-pill-remove': {
    border: 'none',
    background: 'none',
    color: 'var(--text-faint)',
    cursor: 'pointer',
    padding: '0 3px',
    fontSize: '13px',
    lineHeight: '1',
  },
  '.vk-fm-pill-remove:hover': { color: 'var(--text)' },
  '.vk-fm-list-input': { flex: '1', minWidth: '6rem', padding: '2px 4px' },
  '.vk-fm-list-input:focus': { outline: 'none' },
  '.vk-fm-readonly': { padding: '3px 6px', color: 'var(--text-dim)', fontFamily: 'var(--mono-font, monospace)', fontSize: '12.5px', overflowWrap: 'anywhere' },
  '.vk-fm-address': { color: 'var(--text-faint)', fontSize: '12px', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' },
  '.vk-fm-slug .vk-fm-value': { gap: '8px' },
  '.vk-fm-thumb': {
    flex: 'none',
    width: '44px',
    height: '28px',
    borderRadius: '3px',
    overflow: 'hidden',
    backgroundColor: 'var(--bg-2)',
  },
  '.vk-fm-thumb img': { width: '100%', height: '100%', objectFit: 'cover', display: 'block' },
  '.vk-fm-thumb-missing': { outline: '1px dashed #e5534b' },
  '.vk-fm-required .vk-fm-key': { fontWeight: '600' },
  '.vk-fm-missing .vk-fm-key, .vk-fm-invalid .vk-fm-key, .vk-fm-dangling .vk-fm-key': { color: '#e5534b' },
  '.vk-fm-invalid .vk-fm-value, .vk-fm-dangling .vk-fm-value': { boxShadow: 'inset 0 -1px 0 #e5534b' },
  '.vk-fm-add': {
    display: 'inline-flex',
    alignItems: 'center',
    gap: '6px',
    marginTop: '4px',
    padding: '4px 8px',
    border: 'none',
    borderRadius: '5px',
    background: 'none',
    color: 'var(--text-dim)',
    font: 'inherit',
    cursor: 'pointer',
  },
  '.vk-fm-add:hover': { backgroundColor: 'var(--bg-hover)', color: 'var(--text)' },
  '.vk-fm-notice': { color: '#d29922', fontSize: '12.5px', minHeight: '0', padding: '0 8px' },
  '.vk-fm-notice:empty': { display: 'none' },
  '.vk-fm-suggest': {
    position: 'absolute',
    zIndex: '20',
    minWidth: '12rem',
    maxHeight: '16rem',
    overflowY: 'auto',
    padding: '4px',
    borderRadius: '6px',
    border: '1px solid var(--border)',
    backgroundColor: 'var(--bg-1)',
    boxShadow: 'var(--shadow-2, 0 6px 24px rgba(0,0,0,0.25))',
  },
  '.vk-fm-suggestion': { display: 'flex', alignItems: 'center', gap: '6px', padding: '3px 8px', borderRadius: '4px', cursor: 'pointer' },
  '.vk-fm-suggestion:hover, .vk-fm-suggestion.vk-selected': { backgroundColor: 'var(--bg-active, var(--bg-hover))' },
  '.vk-fm-invalid-panel': { padding: '0 0 0.8em' },
  '.vk-fm-invalid-box': {
    display: 'flex',
    alignItems: 'center',
    gap: '12px',
    padding: '6px 10px',
    borderRadius: '6px',
    border: '1px solid #e5534b',
    fontFamily: 'system-ui, sans-serif',
    fontSize: '13px',
  },
  '.vk-fm-invalid-title': { color: '#e5534b', fontWeight: '600' },
  '.vk-fm-show-source': {
    font: 'inherit',
    padding: '2px 10px',
    borderRadius: '4px',
    border: '1px solid var(--border)',
    background: 'var(--bg-2)',
    color: 'var(--text)',
    cursor: 'pointer',
  },
});

const PICKER_CSS = `
.vk-fm-icon-picker { position: fixed; z-index: 1000; width: 19rem; padding: 8px; border-radius: 8px;
  border: 1px solid var(--border); background: var(--bg-1); color: var(--text);
  box-shadow: var(--shadow-2, 0 8px 28px rgba(0,0,0,0.3)); font: 13px system-ui, sans-serif; }
.vk-fm-icon-picker input { width: 100%; box-sizing: border-box; padding: 5px 8px; border-radius: 5px;
  border: 1px solid var(--border); background: var(--bg-2); color: var(--text); font: inherit; }
.vk-fm-icon-grid { display: grid; grid-template-columns: repeat(8, 1fr); gap: 2px; max-height: 14rem;
  overflow-y: auto; margin: 8px 0 6px; }
.vk-fm-icon-choice { display: flex; align-items: center; justify-content: center; height: 30px; border: none;
  border-radius: 5px; background: none; color: var(--text-dim); cursor: pointer; }
.vk-fm-icon-choice:hover { background: var(--bg-hover); color: var(--text); }
.vk-fm-icon-choice.vk-selected { background: color-mix(in srgb, var(--accent) 30%, transparent); color: var(--text); }
.vk-fm-icon-choice .vk-fm-glyph { display: inline-block; width: 18px; height: 18px; background-color: currentColor;
  -webkit-mask-size: contain; mask-size: contain; -webkit-mask-repeat: no-repeat; mask-repeat: no-repeat; }
.vk-fm-icon-note { color: var(--text-faint); font-size: 12px; margin-bottom: 6px; }
.vk-fm-icon-default { font: inherit; padding: 3px 10px; border-radius: 5px; border: 1px solid var(--border);
  background: var(--bg-2); color: var(--text); cursor: pointer; }
`;

let installed = false;

/** Adds the icon picker's sheet to the page once. */
export function installPickerStyle(): void {
  if (installed || typeof document === 'undefined') return;
  installed = true;
  const style = document.createElement('style');
  style.textContent = PICKER_CSS;
  document.head.append(style);
}

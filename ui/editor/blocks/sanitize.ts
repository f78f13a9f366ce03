// The sanitiser for HTML written in notes: DOMPurify parses it inertly and keeps only the allowed tags,
// attributes, addresses and style properties; what is left can be drawn in the page without running anything.
import DOMPurify, { type Config } from 'dompurify';

const DRAWN = [
  'div', 'span', 'p', 'a', 'img', 'button', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'caption',
  'colgroup', 'col', 'ul', 'ol', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'strong', 'em', 'b', 'i', 'u', 's',
  'del', 'ins', 'kbd', 'sub', 'sup', 'mark', 'small', 'abbr', 'code', 'pre', 'details', 'summary', 'video',
  'audio', 'source', 'br', 'hr', 'blockquote', 'figure', 'figcaption', 'form', 'label', 'input', 'textarea',
  'select', 'option', 'optgroup', 'fieldset', 'legend',
];
/** Tags dropped together with their content. */
const DROPPED_WHOLE = ['script', 'object', 'embed', 'link', 'meta', 'style', 'base', 'template', 'noscript', 'head', 'title'];
const ATTRIBUTES = [
  'href', 'src', 'alt', 'title', 'width', 'height', 'style', 'class', 'open', 'controls', 'loop', 'muted', 'type',
  'colspan', 'rowspan', 'id', 'placeholder', 'value', 'rows', 'cols', 'checked', 'selected', 'required',
  'readonly', 'disabled', 'multiple', 'min', 'max', 'step', 'maxlength', 'minlength', 'pattern', 'for', 'accept',
  'autocomplete', 'list',
];
const STYLE_PROPERTIES = new Set([
  'color', 'background', 'background-color', 'display', 'gap', 'row-gap', 'column-gap', 'text-align', 'font-size',
  'font-weight', 'flex', 'flex-direction', 'flex-wrap', 'flex-grow', 'flex-shrink', 'flex-basis', 'align-items',
  'align-content', 'align-self', 'justify-content', 'justify-items', 'justify-self',
]);
const BOX_PROPERTY = /^(?:padding|margin|border)(?:-[a-z-]+)?$/;
const BAD_STYLE_VALUE = /url\(|expression\(|javascript/i;
const PREFIXED = new Set(['id', 'for', 'list']);
const FORM_CONTROLS = 'form, input, textarea, select, button, fieldset';

/** The inline tags drawn as styled text when a pair of them stands on one line. */
export const INLINE_TAGS = new Set([
  'kbd', 'sub', 'sup', 'mark', 'u', 'ins', 'del', 'small', 'abbr', 'span', 'b', 'i', 'strong', 'em', 's', 'cite',
]);

/** An address made absolute for `kind`, or null when it may not stay: http(s) everywhere ("//" taken as
 * https), "data:image/" for an image's source, "mailto:" and "#" anchors for other links. */
export function allowedAddress(value: string, kind: 'img-src' | 'src' | 'href'): string | null {
  // The parser has already decoded entities; control characters and spaces inside a scheme do not count.
  const v = value.trim();
  const plain = v.replace(/[\u0000-\u0020\u007f]/g, '').toLowerCase();
  if (plain.startsWith('//')) return `https:${v}`;
  if (/^https?:/.test(plain)) return v;
  if (kind === 'img-src' && plain.startsWith('data:image/') && !plain.startsWith('data:image/svg')) return v;
  if (kind === 'href' && (plain.startsWith('mailto:') || v.startsWith('#'))) return v;
  return null;
}

/** The style text with only the allowed properties and harmless values. */
export function cleanStyle(style: string, only?: ReadonlySet<string>): string {
  const kept: string[] = [];
  for (const declaration of style.split(';')) {
    const colon = declaration.indexOf(':');
    if (colon < 0) continue;
    const property = declaration.slice(0, colon).trim().toLowerCase();
    const value = declaration.slice(colon + 1).trim();
    if (only ? !only.has(property) : !STYLE_PROPERTIES.has(property) && !BOX_PROPERTY.test(property)) continue;
    if (value === '' || value.length > 200 || BAD_STYLE_VALUE.test(value) || value.includes('\\')) continue;
    kept.push(`${property}: ${value}`);
  }
  return kept.join('; ');
}

const CONFIG: Config = {
  ALLOWED_TAGS: [...DRAWN, 'iframe'],
  ALLOWED_ATTR: [...ATTRIBUTES, 'name'],
  FORBID_CONTENTS: DROPPED_WHOLE,
  KEEP_CONTENT: true,
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
  ALLOW_UNKNOWN_PROTOCOLS: false,
  SANITIZE_DOM: true,
  WHOLE_DOCUMENT: false,
};

// An instance of our own: the diagram renderer uses DOMPurify too, and must not get these hooks.
let purifier: ReturnType<typeof DOMPurify> | null = null;
function instance(): ReturnType<typeof DOMPurify> {
  if (purifier) return purifier;
  const p = (purifier = DOMPurify(window));
  p.addHook('uponSanitizeAttribute', (node, data) => {
    const name = data.attrName;
    if (name.startsWith('on')) {
      data.keepAttr = false;
      return;
    }
    if (name === 'href' || name === 'src') {
      const tag = node.nodeName.toLowerCase();
      const kind = name === 'href' ? 'href' : tag === 'img' ? 'img-src' : 'src';
      const address = allowedAddress(data.attrValue, kind);
      if (address === null) data.keepAttr = false;
      else data.attrValue = address;
      // DOMPurify's own URI test would drop the "data:image/" sources we allow.
      data.forceKeepAttr = address !== null;
    } else if (name === 'style') {
      data.attrValue = cleanStyle(data.attrValue);
      if (data.attrValue === '') data.keepAttr = false;
    } else if (PREFIXED.has(name)) {
      data.attrValue = `vk-note-${data.attrValue}`;
    } else if (name === 'name' && node.nodeName.toLowerCase() !== 'a') {
      data.keepAttr = false;
    }
  });
  p.addHook('afterSanitizeAttributes', (node) => {
    const el = node as Element;
    if (el.nodeName === 'A' && !el.hasAttribute('href') && el.childNodes.length === 0) el.remove();
    else if (el.nodeName === 'A') el.removeAttribute('name');
  });
  return p;
}

/** The allowed part of `html`, as a fragment of inert elements: no script, handler, frame source or address
 * that could run code survives. Iframes are kept with their address for the caller to replace. */
export function sanitizeHtml(html: string): DocumentFragment {
  const fragment = instance().sanitize(html, { ...CONFIG, RETURN_DOM_FRAGMENT: true }) as DocumentFragment;
  for (const el of fragment.querySelectorAll('[src], [href]')) {
    for (const name of ['src', 'href']) {
      const value = el.getAttribute(name);
      if (value?.trim().startsWith('//')) el.setAttribute(name, `https:${value.trim()}`);
    }
  }
  for (const control of fragment.querySelectorAll(FORM_CONTROLS)) {
    if (control.nodeName === 'FORM') control.removeAttribute('action');
    else control.setAttribute('disabled', '');
  }
  for (const frame of fragment.querySelectorAll('iframe')) {
    for (const attr of [...frame.attributes]) if (!['src', 'width', 'height', 'title'].includes(attr.name)) frame.removeAttribute(attr.name);
  }
  return fragment;
}

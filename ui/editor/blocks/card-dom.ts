// The pieces preview cards are made of: plain-text elements and links that open in the browser. Nothing a
// service answers ever becomes markup.
import { commands } from '../../lib/commands';

export function openExternal(address: string): void {
  if (/^https?:/i.test(address)) void commands.openUrl(address).catch(() => window.open(address, '_blank', 'noopener'));
}

export function link(text: string, address: string, cls = 'vk-card-title'): HTMLAnchorElement {
  const a = document.createElement('a');
  a.className = cls;
  a.textContent = text;
  a.href = address;
  a.addEventListener('click', (event) => {
    event.preventDefault();
    openExternal(address);
  });
  return a;
}

export function el<K extends keyof HTMLElementTagNameMap>(tag: K, cls: string, text?: string): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

export function fallback(card: HTMLElement, title: string, address: string, note: string): void {
  card.textContent = '';
  card.append(link(title, address), document.createTextNode(' '), el('span', 'vk-card-note', note));
}


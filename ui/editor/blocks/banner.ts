// The entry's cover image drawn as a banner above the text.
import { type EditorState, StateEffect, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, ViewPlugin, WidgetType } from '@codemirror/view';

export interface BannerConfig {
  enabled(): boolean;
  height(): number;
  src(state: EditorState): string;
  alt(state: EditorState): string;
  /** The file a local source names, or null when there is none. */
  resolve(src: string): Promise<string | null> | string | null;
  load(path: string): Promise<Uint8Array>;
  /** Calls `refresh` whenever what `src` and `alt` read may have changed (the site's content types were
   * learned again); answers the function that stops it. */
  watch?(refresh: () => void): () => void;
}

/** Rebuilds the banner, as when its setting changes. */
export const refreshCoverBanner = StateEffect.define<null>();

const IMAGE_TYPES: Record<string, string> = {
  png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp', avif: 'image/avif', svg: 'image/svg+xml',
};

export function bannerImageType(path: string): string {
  return IMAGE_TYPES[(path.split('.').pop() ?? '').toLowerCase()] ?? 'application/octet-stream';
}

/** The banner's look, put into the page once: the picture fills the frame's width and height, cropped to
 * cover it, in a frame with rounded corners and a border; 10 pixels of room around the frame in all. */
function installStyle(): void {
  if (typeof document === 'undefined' || document.getElementById('vk-banner-style')) return;
  const style = document.createElement('style');
  style.id = 'vk-banner-style';
  style.textContent = `.vk-banner { padding: 6px 0 4px; }
.vk-banner-frame {
  box-sizing: border-box; overflow: hidden; border-radius: 8px;
  border: 1px solid var(--border, rgba(127, 127, 127, 0.3)); background: var(--bg-2, rgba(127, 127, 127, 0.08));
}
.vk-banner-img { display: block; width: 100%; height: 100%; object-fit: cover; }
.vk-banner-missing {
  box-sizing: border-box; display: flex; align-items: center; justify-content: center; height: 100%;
  padding: 0 1em; color: var(--text-dim, #999); font-size: 0.9em; text-align: center; overflow-wrap: anywhere;
}`;
  document.head.appendChild(style);
}

class BannerWidget extends WidgetType {
  constructor(readonly src: string, readonly alt: string, readonly height: number, readonly config: BannerConfig) {
    super();
  }
  eq(other: BannerWidget) {
    return other.src === this.src && other.alt === this.alt && other.height === this.height;
  }
  get estimatedHeight() {
    return this.height + 10;
  }
  toDOM(view: EditorView) {
    installStyle();
    const banner = document.createElement('div');
    banner.className = 'vk-banner';
    const frame = banner.appendChild(document.createElement('div'));
    frame.className = 'vk-banner-frame';
    frame.style.height = `${this.height}px`;
    const missing = () => {
      frame.textContent = '';
      const note = frame.appendChild(document.createElement('div'));
      note.className = 'vk-banner-missing';
      note.textContent = `Cover image not found: ${this.src}`;
      view.requestMeasure();
    };
    const img = document.createElement('img');
    img.className = 'vk-banner-img';
    img.alt = this.alt;
    img.draggable = false;
    img.addEventListener('load', () => view.requestMeasure());
    img.addEventListener('error', missing);
    if (/^https?:\/\//i.test(this.src)) {
      img.src = this.src;
      frame.appendChild(img);
    } else {
      void (async () => {
        const path = await this.config.resolve(this.src);
        if (!path) return missing();
        const bytes = await this.config.load(path);
        img.src = URL.createObjectURL(new Blob([bytes as BlobPart], { type: bannerImageType(path) }));
        frame.appendChild(img);
      })().catch(missing);
    }
    return banner;
  }
  ignoreEvent() {
    return true;
  }
}

function build(state: EditorState, config: BannerConfig): DecorationSet {
  const src = config.src(state).trim();
  if (!config.enabled() || !src) return Decoration.none;
  const widget = new BannerWidget(src, config.alt(state).trim(), config.height(), config);
  return Decoration.set([Decoration.widget({ widget, block: true, side: -1 }).range(0)]);
}

/** The banner: rebuilt when the text changes, a refresh arrives or the configuration says it may differ. */
export function coverBanner(config: BannerConfig) {
  const field = StateField.define<DecorationSet>({
    create: (state) => build(state, config),
    update(value, tr) {
      if (tr.docChanged || tr.effects.some((e) => e.is(refreshCoverBanner))) return build(tr.state, config);
      return value;
    },
    provide: (f) => EditorView.decorations.from(f),
  });
  const watcher = ViewPlugin.define((view) => {
    let live = true;
    const stop = config.watch?.(() => queueMicrotask(() => live && view.dispatch({ effects: refreshCoverBanner.of(null) })));
    return {
      destroy: () => {
        live = false;
        stop?.();
      },
    };
  });
  return [field, watcher];
}

// The entry's cover image drawn as a banner above the text.
import { type EditorState, StateEffect, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, WidgetType } from '@codemirror/view';

export interface BannerConfig {
  enabled(): boolean;
  height(): number;
  src(state: EditorState): string;
  alt(state: EditorState): string;
  resolve(src: string): string | null;
  load(path: string): Promise<Uint8Array>;
}

/** Rebuilds the banner, as when its setting changes. */
export const refreshCoverBanner = StateEffect.define<null>();

const IMAGE_TYPES: Record<string, string> = {
  png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp', avif: 'image/avif', svg: 'image/svg+xml',
};

export function bannerImageType(path: string): string {
  return IMAGE_TYPES[(path.split('.').pop() ?? '').toLowerCase()] ?? 'application/octet-stream';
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
      const path = this.config.resolve(this.src);
      if (!path) missing();
      else {
        this.config.load(path).then((bytes) => {
          img.src = URL.createObjectURL(new Blob([bytes as BlobPart], { type: bannerImageType(path) }));
          frame.appendChild(img);
        }, missing);
      }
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

/** The banner: rebuilt when the text changes or a refresh arrives. */
export function coverBanner(config: BannerConfig) {
  return StateField.define<DecorationSet>({
    create: (state) => build(state, config),
    update(value, tr) {
      if (tr.docChanged || tr.effects.some((e) => e.is(refreshCoverBanner))) return build(tr.state, config);
      return value;
    },
    provide: (f) => EditorView.decorations.from(f),
  });
}

// PDF pages drawn onto canvases by pdf.js, loaded on the first PDF shown. A PDF never becomes a page of its
// own in a frame: its bytes are read as a document, so whatever else a ".pdf" file holds runs nothing.
import type { PDFDocumentProxy } from 'pdfjs-dist';

/** How far outside the visible part a page is drawn ahead of being scrolled to, in pixels. */
const AHEAD_PX = 600;
/** Pages wider than this are drawn at it; a PDF tab stays readable on a wide window. */
const MAX_WIDTH_PX = 1000;

async function loadPdfJs() {
  const [pdfjs, worker] = await Promise.all([
    import('pdfjs-dist'),
    import('pdfjs-dist/build/pdf.worker.min.mjs?url'),
  ]);
  pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
  return pdfjs;
}

let library: ReturnType<typeof loadPdfJs> | null = null;

/** Shows the PDF in `bytes` as a column of pages inside `host`; answers the function that takes it down.
 * `onError` hears a file that is not a PDF pdf.js can read. */
export function showPdf(host: HTMLElement, bytes: Uint8Array, name: string, onError: (message: string) => void): () => void {
  let closed = false;
  let doc: PDFDocumentProxy | null = null;
  let observer: IntersectionObserver | null = null;
  const column = host.appendChild(document.createElement('div'));
  column.className = 'vk-pdf-pages';
  Object.assign(column.style, { display: 'flex', flexDirection: 'column', alignItems: 'center', gap: '12px', padding: '12px 0' });
  column.setAttribute('role', 'document');
  column.setAttribute('aria-label', name);

  (library ??= loadPdfJs())
    .then((pdfjs) => pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false, enableXfa: false }).promise)
    .then(async (loaded) => {
      doc = loaded;
      if (closed) return void loaded.destroy();
      const first = await loaded.getPage(1);
      const base = first.getViewport({ scale: 1 });
      const width = Math.min(MAX_WIDTH_PX, Math.max(200, (host.clientWidth || base.width) - 24));
      const root = scrollParent(host);
      observer = new IntersectionObserver((entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          observer?.unobserve(entry.target);
          void drawPage(loaded, entry.target as HTMLCanvasElement, width);
        }
      }, { root, rootMargin: `${AHEAD_PX}px 0px` });
      for (let n = 1; n <= loaded.numPages; n++) {
        const canvas = column.appendChild(document.createElement('canvas'));
        canvas.className = 'vk-pdf-page';
        Object.assign(canvas.style, { background: '#fff', boxShadow: '0 1px 4px rgba(0, 0, 0, 0.25)', maxWidth: '100%' });
        canvas.dataset.page = String(n);
        // Until drawn, a page holds the first page's shape, so the column's height is about right.
        canvas.style.width = `${width}px`;
        canvas.style.aspectRatio = `${base.width} / ${base.height}`;
        observer.observe(canvas);
      }
    })
    .catch((error: unknown) => {
      if (!closed) onError(error instanceof Error ? error.message : String(error));
    });

  async function drawPage(loaded: PDFDocumentProxy, canvas: HTMLCanvasElement, width: number): Promise<void> {
    const page = await loaded.getPage(Number(canvas.dataset.page));
    if (closed) return;
    const unscaled = page.getViewport({ scale: 1 });
    const scale = width / unscaled.width;
    const ratio = window.devicePixelRatio || 1;
    const viewport = page.getViewport({ scale: scale * ratio });
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    canvas.style.aspectRatio = `${unscaled.width} / ${unscaled.height}`;
    await page.render({ canvas, viewport }).promise.catch(() => {});
  }

  return () => {
    closed = true;
    observer?.disconnect();
    column.remove();
    void doc?.destroy();
  };
}

/** The nearest element from `el` up that scrolls, which decides what counts as visible. */
function scrollParent(el: HTMLElement): HTMLElement | null {
  for (let at: HTMLElement | null = el; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === 'auto' || overflowY === 'scroll') return at;
  }
  return null;
}

// Shrinking a large photo before it is stored: decoded by an `img` (WebKitGTK applies the EXIF
// orientation), drawn narrower on a canvas and encoded again in the same type, kept only when smaller.

export interface ShrinkResult {
  bytes: Uint8Array;
  width: number;
  height: number;
  /** The width before shrinking. */
  originalWidth: number;
}

const TYPES: Record<string, string> = { jpg: 'image/jpeg', jpeg: 'image/jpeg', png: 'image/png', webp: 'image/webp' };

/** The media type shrinking handles for an extension, or null. */
export function shrinkableType(extension: string): string | null {
  return TYPES[extension.toLowerCase()] ?? null;
}

function decode(url: string): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const img = new Image();
    img.decoding = 'async';
    img.onload = () => resolve(img);
    img.onerror = () => resolve(null);
    img.src = url;
  });
}

function encode(canvas: HTMLCanvasElement, type: string, quality: number): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob((blob) => resolve(blob), type, quality);
    } catch {
      resolve(null);
    }
  });
}

/** The image narrowed to `maxWidth`, or null when it is not shrunk: another type, already narrow enough, a
 * failed decode or encode, an encoder that answers another type (a WebP it cannot write), or no saving. */
export async function shrinkImage(bytes: Uint8Array, extension: string, maxWidth: number, quality: number): Promise<ShrinkResult | null> {
  const type = shrinkableType(extension);
  if (!type || !(maxWidth > 0) || typeof document === 'undefined' || typeof URL.createObjectURL !== 'function') return null;
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
  try {
    const img = await decode(url);
    if (!img || img.naturalWidth <= maxWidth || img.naturalWidth === 0) return null;
    const width = maxWidth;
    const height = Math.max(1, Math.round((img.naturalHeight * maxWidth) / img.naturalWidth));
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) return null;
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    context.drawImage(img, 0, 0, width, height);
    const blob = await encode(canvas, type, quality / 100);
    if (!blob || blob.type !== type) return null;
    const out = new Uint8Array(await blob.arrayBuffer());
    if (out.length >= bytes.length) return null;
    return { bytes: out, width, height, originalWidth: img.naturalWidth };
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}

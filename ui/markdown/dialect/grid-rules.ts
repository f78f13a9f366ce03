// The image-grid rules of a site: how many columns a paragraph of N images gets, under which width condition,
// and how grid pictures are cropped. They are read from the site's stylesheets by grid-stylesheets.ts.

export interface ImageGridRule {
  /** Images in the grid, 1 to 6. */
  count: number;
  columns: number;
  /** A media condition such as "(min-width: 768px)", or empty. */
  media: string;
}

export type ObjectFit = 'cover' | 'contain' | 'fill' | 'none' | 'scale-down';

export interface ImageGridRules {
  rules: ImageGridRule[];
  aspectRatio: number | null;
  objectFit: ObjectFit;
  /** The stylesheet the rules came from, or null for the defaults. */
  source: string | null;
  /** Images with a written size are not laid out as a grid. */
  skipsSized: boolean;
}

export interface Stylesheet {
  path: string;
  text: string;
}

const DEFAULT_COLUMNS: [number, number][] = [[2, 2], [3, 3], [4, 2], [5, 3], [6, 3]];

/** The rules used when the site's stylesheets give none. */
export function defaultImageGridRules(skipsSized = false): ImageGridRules {
  return {
    rules: DEFAULT_COLUMNS.map(([count, columns]) => ({ count, columns, media: '' })),
    aspectRatio: null,
    objectFit: 'cover',
    source: null,
    skipsSized,
  };
}

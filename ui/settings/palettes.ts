// The accent palettes: each a pair of colour sets, one for the dark and one for the light scheme. A set is
// fourteen base colours plus an accent triple, an ink triple and a modal surface; the rest is derived.

/** The palette ids, in the order the Settings screen lists them. */
export const PALETTE_IDS = [
  'manuscript', 'gilded', 'nord', 'catppuccin', 'gruvbox', 'everforest', 'rosepine', 'solarized',
  'dracula', 'monokai', 'onedark', 'tokyonight', 'github', 'flexoki', 'nightowl', 'highcontrast',
] as const;

export type PaletteId = (typeof PALETTE_IDS)[number];

/** Display labels of the palettes. */
export const PALETTE_LABELS: Record<PaletteId, string> = {
  manuscript: 'Manuscript', gilded: 'Gilded', nord: 'Nord', catppuccin: 'Catppuccin', gruvbox: 'Gruvbox',
  everforest: 'Everforest', rosepine: 'Rosé Pine', solarized: 'Solarized', dracula: 'Dracula', monokai: 'Monokai',
  onedark: 'One Dark', tokyonight: 'Tokyo Night', github: 'GitHub', flexoki: 'Flexoki', nightowl: 'Night Owl',
  highcontrast: 'High Contrast',
};

type Rgb = [number, number, number];

/** The base colours of one set, as given per palette. */
interface BaseColours {
  accentContrast: string; accent: string; accent2: string; gradient?: string;
  bg: [string, string, string, string, string]; border: string; codeBg: string;
  text: string; textDim: string; textFaint: string;
  accentRgb?: Rgb; ink?: Rgb; modalSurface?: string;
}

/** One complete colour set, every colour the page's custom properties need. */
export interface ColourSet {
  accentContrast: string; accent: string; accent2: string; gradient: string;
  bg0: string; bg1: string; bg2: string; bg3: string; bg4: string; border: string; codeBg: string;
  text: string; textDim: string; textFaint: string;
  bgHover: string; bgActive: string; bgPressed: string; borderSoft: string; selection: string;
  searchMatch: string; searchMatchSel: string; markBg: string;
  modalSurface: string; modalBorder: string; modalBackdrop: string;
  shadow1: string; shadow2: string; shadow3: string; scrollbarThumb: string; scrollbarThumbHover: string;
  inkRgb: string;
}

function hexRgb(hex: string): Rgb {
  const n = Number.parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

const rgba = ([r, g, b]: Rgb, a: number) => `rgba(${r}, ${g}, ${b}, ${a})`;

function derive(base: BaseColours, dark: boolean): ColourSet {
  const accent = base.accentRgb ?? hexRgb(base.accent);
  const ink = base.ink ?? hexRgb(base.text);
  const alphas = dark ? [0.07, 0.13, 0.05, 0.1, 0.24, 0.22, 0.4] : [0.08, 0.14, 0.06, 0.16, 0.2, 0.22, 0.4];
  const [hover, active, pressed, soft, selection, match, matchSel] = alphas.map((a) => rgba(accent, a));
  return {
    accentContrast: base.accentContrast, accent: base.accent, accent2: base.accent2,
    gradient: base.gradient ?? `linear-gradient(83deg, ${base.accent} 0%, ${base.accent2} 100%)`,
    bg0: base.bg[0], bg1: base.bg[1], bg2: base.bg[2], bg3: base.bg[3], bg4: base.bg[4],
    border: base.border, codeBg: base.codeBg, text: base.text, textDim: base.textDim, textFaint: base.textFaint,
    bgHover: hover, bgActive: active, bgPressed: pressed, borderSoft: soft, selection,
    searchMatch: match, searchMatchSel: matchSel,
    markBg: dark ? 'rgba(250, 204, 21, 0.2)' : 'rgba(245, 195, 27, 0.35)',
    modalSurface: base.modalSurface ?? rgba(hexRgb(base.bg[1]), 0.94),
    modalBorder: rgba(ink, dark ? 0.12 : 0.16),
    modalBackdrop: dark ? 'rgba(6, 7, 10, 0.45)' : 'rgba(38, 34, 26, 0.3)',
    shadow1: dark ? '0 1px 2px rgba(0, 0, 0, 0.3)' : '0 1px 2px rgba(0, 0, 0, 0.08)',
    shadow2: dark ? '0 4px 16px rgba(0, 0, 0, 0.35)' : '0 4px 16px rgba(0, 0, 0, 0.12)',
    shadow3: dark
      ? `0 0 0 1px ${rgba(ink, 0.08)}, 0 2px 8px rgba(0, 0, 0, 0.35), 0 24px 64px rgba(0, 0, 0, 0.55)`
      : '0 0 0 1px rgba(0, 0, 0, 0.06), 0 2px 8px rgba(0, 0, 0, 0.08), 0 24px 64px rgba(0, 0, 0, 0.18)',
    scrollbarThumb: rgba(ink, dark ? 0.14 : 0.3),
    scrollbarThumbHover: rgba(ink, dark ? 0.26 : 0.45),
    inkRgb: ink.join(', '),
  };
}

// [accentContrast, accent, accent2, bg0..bg4, border, codeBg, text, textDim, textFaint]
type Row = [string, string, string, string, string, string, string, string, string, string, string, string, string];
const row = (r: Row): BaseColours => ({
  accentContrast: r[0], accent: r[1], accent2: r[2], bg: [r[3], r[4], r[5], r[6], r[7]], border: r[8], codeBg: r[9],
  text: r[10], textDim: r[11], textFaint: r[12],
});

const BASES: Record<PaletteId, { dark: BaseColours; light: BaseColours }> = {
  manuscript: {
    dark: {
      ...row(['#161616', '#e6e6e6', '#c9c9c9', '#0d0d0d', '#141414', '#171717', '#1e1e1e', '#282828', '#292929', '#191919', '#e8e8e8', '#9c9c9c', '#818181']),
      gradient: 'linear-gradient(83deg, #f4f4f4 0%, #c9c9c9 100%)',
      accentRgb: [230, 230, 230], ink: [229, 229, 229], modalSurface: 'rgba(19, 19, 19, 0.94)',
    },
    light: {
      ...row(['#fafafa', '#2b2b2b', '#111111', '#e9e9e9', '#fafafa', '#f2f2f2', '#eaeaea', '#dedede', '#d6d6d6', '#f1f1f1', '#141414', '#3d3d3d', '#5c5c5c']),
      gradient: 'linear-gradient(83deg, #4a4a4a 0%, #111111 100%)',
      accentRgb: [43, 43, 43], ink: [40, 40, 40], modalSurface: 'rgba(250, 250, 250, 0.94)',
    },
  },
  gilded: {
    dark: row(['#1a1408', '#d4a94f', '#b8862b', '#0e0c08', '#15120c', '#1a160f', '#221d14', '#2c261b', '#2f281c', '#1c1811', '#ece3d0', '#a89b82', '#857a66']),
    light: row(['#fffaf0', '#8a6412', '#6b4c0a', '#ece6d8', '#fbf7ee', '#f4eee1', '#ece5d5', '#e0d7c3', '#d8cdb5', '#f3ede0', '#2a2418', '#5a4f3a', '#7a6e57']),
  },
  nord: {
    dark: row(['#2e3440', '#88c0d0', '#81a1c1', '#242933', '#2e3440', '#323846', '#3b4252', '#434c5e', '#434c5e', '#333a47', '#eceff4', '#aab3c4', '#8690a3']),
    light: row(['#eceff4', '#5e81ac', '#4c6a91', '#d8dee9', '#eceff4', '#e5e9f0', '#dde3ec', '#d0d7e3', '#c7cfdc', '#e5e9f0', '#2e3440', '#4c566a', '#66718a']),
  },
  catppuccin: {
    dark: row(['#1e1e2e', '#cba6f7', '#b4befe', '#11111b', '#1e1e2e', '#232334', '#2a2a3c', '#313244', '#3a3b50', '#252536', '#cdd6f4', '#a6adc8', '#8087a2']),
    light: row(['#eff1f5', '#8839ef', '#7287fd', '#dce0e8', '#eff1f5', '#e6e9ef', '#dfe3ea', '#d4d8e1', '#ccd0da', '#e6e9ef', '#4c4f69', '#5c5f77', '#7c7f93']),
  },
  gruvbox: {
    dark: row(['#1d2021', '#fabd2f', '#fe8019', '#1d2021', '#282828', '#2c2a29', '#32302f', '#3c3836', '#45403d', '#2e2c2b', '#ebdbb2', '#bdae93', '#a89984']),
    light: row(['#fbf1c7', '#b57614', '#af3a03', '#ebdbb2', '#fbf1c7', '#f5eac0', '#f2e5bc', '#ebdbb2', '#d5c4a1', '#f2e5bc', '#3c3836', '#504945', '#7c6f64']),
  },
  everforest: {
    dark: row(['#2d353b', '#a7c080', '#83c092', '#232a2e', '#2d353b', '#313a40', '#343f44', '#3d484d', '#475258', '#333c41', '#d3c6aa', '#a5a895', '#859289']),
    light: row(['#fdf6e3', '#8da101', '#35a77c', '#efebd4', '#fdf6e3', '#f4f0d9', '#efebd4', '#e6e2cc', '#ddd8be', '#f4f0d9', '#5c6a72', '#6f7d84', '#829181']),
  },
  rosepine: {
    dark: row(['#191724', '#ebbcba', '#c4a7e7', '#13111c', '#191724', '#1f1d2e', '#26233a', '#2e2a45', '#393552', '#1f1d2e', '#e0def4', '#908caa', '#6e6a86']),
    light: row(['#faf4ed', '#d7827e', '#907aa9', '#f2e9e1', '#faf4ed', '#fffaf3', '#f2e9e1', '#e9dfd6', '#dfdad9', '#f4ede8', '#575279', '#797593', '#9893a5']),
  },
  solarized: {
    dark: row(['#002b36', '#268bd2', '#2aa198', '#00212b', '#002b36', '#053542', '#073642', '#0d4150', '#184d5c', '#06323e', '#eee8d5', '#93a1a1', '#839496']),
    light: row(['#fdf6e3', '#268bd2', '#2aa198', '#eee8d5', '#fdf6e3', '#f7f0dc', '#eee8d5', '#e4ddc8', '#d9d2bd', '#f5eedb', '#073642', '#586e75', '#657b83']),
  },
  dracula: {
    dark: row(['#282a36', '#bd93f9', '#ff79c6', '#1e1f29', '#282a36', '#2c2e3b', '#343746', '#3c3f51', '#44475a', '#2f3140', '#f8f8f2', '#b6b7c5', '#8f92a8']),
    light: row(['#f8f8f2', '#7c4dcc', '#c2407f', '#ececf0', '#fbfbf8', '#f3f3f0', '#ebebe8', '#e0e0dc', '#d6d6d2', '#f1f1ee', '#282a36', '#44475a', '#6272a4']),
  },
  monokai: {
    dark: row(['#272822', '#a6e22e', '#66d9ef', '#1e1f1a', '#272822', '#2c2d27', '#34352f', '#3e3d32', '#49483e', '#2f302a', '#f8f8f2', '#b8b8a8', '#90908a']),
    light: row(['#fafaf8', '#5c8a00', '#00809f', '#ececea', '#fafaf8', '#f3f3f0', '#ebebe7', '#e0e0db', '#d6d6d0', '#f1f1ee', '#272822', '#49483e', '#75715e']),
  },
  onedark: {
    dark: row(['#282c34', '#61afef', '#c678dd', '#1e2127', '#282c34', '#2c313a', '#323842', '#3a404b', '#3e4451', '#2c313a', '#dcdfe4', '#abb2bf', '#7f848e']),
    light: row(['#fafafa', '#4078f2', '#a626a4', '#eaeaeb', '#fafafa', '#f2f2f3', '#eaeaeb', '#dedee0', '#d4d4d6', '#f0f0f1', '#383a42', '#50525a', '#696c77']),
  },
  tokyonight: {
    dark: row(['#1a1b26', '#7aa2f7', '#bb9af7', '#16161e', '#1a1b26', '#1f2030', '#24283b', '#292e42', '#2f3549', '#1f2335', '#c0caf5', '#a9b1d6', '#787c99']),
    light: row(['#e1e2e7', '#2e7de9', '#9854f1', '#d0d5e3', '#e1e2e7', '#dadbe2', '#d4d6e0', '#c8cbd8', '#c0c3d2', '#d8d9e1', '#3760bf', '#4c5a8a', '#6172b0']),
  },
  github: {
    dark: row(['#0d1117', '#58a6ff', '#1f6feb', '#010409', '#0d1117', '#131820', '#161b22', '#21262d', '#30363d', '#161b22', '#e6edf3', '#9da7b3', '#7d8590']),
    light: row(['#ffffff', '#0969da', '#0550ae', '#eaeef2', '#ffffff', '#f6f8fa', '#eef1f4', '#e1e6eb', '#d0d7de', '#f6f8fa', '#1f2328', '#4b535d', '#656d76']),
  },
  flexoki: {
    dark: row(['#100f0f', '#da702c', '#d0a215', '#100f0f', '#1c1b1a', '#201f1e', '#282726', '#343331', '#403e3c', '#232221', '#cecdc3', '#a8a69d', '#878580']),
    light: row(['#fffcf0', '#bc5215', '#ad8301', '#f2f0e5', '#fffcf0', '#f7f4e6', '#f2f0e5', '#e6e4d9', '#dad8ce', '#f5f2e4', '#100f0f', '#403e3c', '#6f6e69']),
  },
  nightowl: {
    dark: row(['#011627', '#82aaff', '#c792ea', '#010e1a', '#011627', '#071d30', '#0b2942', '#13344f', '#1d3b53', '#0b2236', '#d6deeb', '#a1aabc', '#7f8ba0']),
    light: row(['#fbfbfb', '#4876d6', '#994cc3', '#ededed', '#fbfbfb', '#f4f4f4', '#ededed', '#e2e2e2', '#d9d9d9', '#f2f2f2', '#403f53', '#56556c', '#6f6e85']),
  },
  highcontrast: {
    dark: row(['#000000', '#ffd700', '#ffffff', '#000000', '#000000', '#0a0a0a', '#141414', '#1f1f1f', '#8a8a8a', '#0f0f0f', '#ffffff', '#e0e0e0', '#c8c8c8']),
    light: row(['#ffffff', '#0000cc', '#000000', '#ffffff', '#ffffff', '#f5f5f5', '#ebebeb', '#dddddd', '#3a3a3a', '#f2f2f2', '#000000', '#1a1a1a', '#333333']),
  },
};

/** Whether `id` names a palette. */
export function isPaletteId(id: string): id is PaletteId {
  return (PALETTE_IDS as readonly string[]).includes(id);
}

/** The full colour set of a palette for a scheme; an unknown id gives the manuscript palette. */
export function colourSet(id: string, scheme: 'light' | 'dark'): ColourSet {
  const base = BASES[isPaletteId(id) ? id : 'manuscript'];
  return derive(scheme === 'dark' ? base.dark : base.light, scheme === 'dark');
}

/** The link colour of a palette: its accent, except the manuscript palette's own blues. */
export function linkColour(id: string, scheme: 'light' | 'dark'): string {
  if (!isPaletteId(id) || id === 'manuscript') return scheme === 'dark' ? '#8eb4e8' : '#1d4f91';
  return colourSet(id, scheme).accent;
}

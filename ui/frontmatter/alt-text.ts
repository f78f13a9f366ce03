// Alt text for an image brought in: a guess from its file name, the user's answer, and the forms it takes
// in Markdown and in a file name.

const CAMERA_START = /^(?:img|dscn|dsc|dcim|pxl|mvimg|photo|image|pasted|screenshot|screen shot|capture|untitled|scan)[\s_-]*[\d_-]*/i;
const WORDY = /\p{L}{3,}/u;

/** The alt text a file name suggests: its words, or "" for camera, screenshot and clipboard names. */
export function guessAltText(fileName: string): string {
  const stem = (fileName.split(/[\\/]/).pop() ?? '').replace(/\.[^.]*$/, '');
  const camera = CAMERA_START.exec(stem);
  const rest = camera ? stem.slice(camera[0].length) : stem;
  if (camera && !WORDY.test(rest)) return '';
  const words = stem.replace(/[_-]+/g, ' ').replace(/(\p{Ll})(\p{Lu})/gu, '$1 $2').replace(/\s+/g, ' ').trim();
  return WORDY.test(words) ? words.charAt(0).toUpperCase() + words.slice(1) : '';
}

/** Alt text made safe inside "![...]": white space collapsed, "[" and "]" escaped. */
export function escapeAltText(text: string): string {
  return text.replace(/\s+/g, ' ').trim().replace(/[[\]]/g, (c) => `\\${c}`);
}

/** The part of alt text a file name is made from: unescaped, its first 8 words, at most 60 characters. */
export function altTextToName(alt: string): string {
  return alt.replace(/\\([[\]])/g, '$1').split(' ').filter(Boolean).slice(0, 8).join(' ').slice(0, 60).trim();
}

/** The alt-text prompt. Empty alt text is an answer: it marks an image that is only decoration. */
export const ALT_PROMPT = {
  title: 'Describe this image',
  okLabel: 'Add image',
  allowEmpty: true,
  detail: 'Alt text is read aloud to people who cannot see the image, and shown when it fails to load. Leave it empty for an image that is only decoration.',
} as const;

export type Ask = (title: string, options: { detail: string; value: string; okLabel: string; allowEmpty: boolean }) => Promise<string | null>;

/** Asks for alt text with the file name's guess (or takes the guess when `ask` is off); "" for an image
 * that is only decoration, null on cancel. */
export async function promptAltText(fileName: string, ask: boolean, prompt: Ask): Promise<string | null> {
  const guess = guessAltText(fileName);
  if (!ask) return escapeAltText(guess);
  const { title, ...options } = ALT_PROMPT;
  const answer = await prompt(title, { ...options, value: guess });
  return answer === null ? null : escapeAltText(answer);
}

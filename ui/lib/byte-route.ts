// The binary commands through the app's own scheme: their bytes travel raw, as the body of a GET's answer
// or of a POST, instead of as base64 inside the bridge's JSON text, which costs seconds for a large image.
// The core checks the other arguments (sent as JSON in the address) exactly as it checks the bridge's.

/** How the binary commands move their bytes: `read` answers a command's bytes, `write` sends them as its
 * `bytes` argument beside the others. */
export type ByteChannel = {
  read: (cmd: string, args: Record<string, unknown>) => Promise<Uint8Array>;
  write: <T>(cmd: string, args: Record<string, unknown>, bytes: Uint8Array) => Promise<T>;
  /** Sends an entry's text (or its UTF-8 bytes) beside the other arguments, at the place `TEXT_ARGUMENT` names
   * for the command. */
  text: <T>(cmd: TextCommand, args: Record<string, unknown>, text: TextBody) => Promise<T>;
};

/** The commands that write an entry's text, and where in their arguments the text goes. */
export const TEXT_ARGUMENT = {
  write_note: ['content'],
  write_note_change: ['content'],
  recreate_note: ['content'],
  write_text_file: ['content'],
  save_recovery_data: ['value', 'content'],
} as const;
export type TextCommand = keyof typeof TEXT_ARGUMENT;
/** A text to write: as a string, or as its UTF-8 bytes. */
export type TextBody = string | Uint8Array;

const route = '/_bytes/';

/** The request of a byte command: its address and the header that marks the app's own page (a frame's plain
 * load or form post cannot carry it). A worker of the page may send it too, to read a long answer as it comes. */
export function byteRequest(cmd: string, args: Record<string, unknown>): { url: string; headers: Record<string, string> } {
  return { url: `${route}${cmd}?args=${encodeURIComponent(JSON.stringify(args))}`, headers: { 'X-Velk-Bytes': '1' } };
}

async function send(cmd: string, args: Record<string, unknown>, init: RequestInit): Promise<Response> {
  const { url, headers } = byteRequest(cmd, args);
  const response = await fetch(url, { ...init, headers });
  // A failed command answers with its message, which the promise rejects with unchanged, as the bridge's.
  if (!response.ok) return Promise.reject(await response.text());
  return response;
}

/** Reads and writes bytes through velk://app/_bytes/. */
export const schemeBytes: ByteChannel = {
  read: async (cmd, args) => new Uint8Array(await (await send(cmd, args, { method: 'GET' })).arrayBuffer()),
  write: async <T>(cmd: string, args: Record<string, unknown>, bytes: Uint8Array) =>
    (await (await send(cmd, args, { method: 'POST', body: bytes as BlobPart })).json()) as T,
  // A string body goes as UTF-8, as the bytes would.
  text: async <T>(cmd: TextCommand, args: Record<string, unknown>, text: TextBody) =>
    (await (await send(cmd, args, { method: 'POST', body: text as BodyInit })).json()) as T,
};

/** The desktop clipboard's image in the type it was offered in (a copied photo stays its own JPEG), or null
 * when the clipboard holds text or no image. The shell reads it; the bytes never pass through JSON. */
export async function clipboardImageBytes(): Promise<Blob | null> {
  const response = await send('clipboard_image', {}, { method: 'GET' });
  if (response.status === 204) return null;
  const blob = await response.blob();
  return blob.size > 0 && blob.type.startsWith('image/') ? blob : null;
}

// Native dialogs, through the window shell.
import { shellCall } from './bridge';
import { clipboardImageBytes } from './byte-route';

/** Options of the open dialog (folder or file picking). */
export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  defaultPath?: string;
  /** Named groups of extensions (without the dot) the file chooser offers; matched without letter case. */
  filters?: { name: string; extensions: string[] }[];
}

/** Shows the open dialog with a frozen copy of `options`; answers the picked path(s), or null when cancelled. */
export function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return shellCall('dialog.open', Object.freeze({ ...options })) as Promise<string | string[] | null>;
}

/** The desktop clipboard's image, or null when it holds text or no image (or the clipboard cannot be read). */
export function clipboardImage(): Promise<Blob | null> {
  return clipboardImageBytes().catch(() => null);
}

// Loading stored settings into the settings object: every key that passes its rule, then the version.
import { ACCEPT, acceptAttachmentMode } from './accept';
import { SETTINGS_VERSION, type Settings } from './defaults';

/** Turns stored settings (JSON text or an already-parsed value) into an object, or null when it is neither. */
export function parseStoredSettings(stored: unknown): Record<string, unknown> | null {
  let value = stored;
  if (typeof stored === 'string') {
    try {
      value = JSON.parse(stored);
    } catch {
      return null;
    }
  }
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

/** Copies every stored key that passes its rule into `target`, keeping the current value of the others, and
 * applies the version rule. Answers whether older settings were migrated (and so need saving). */
export function applyStoredSettings(target: Settings, stored: Record<string, unknown>): boolean {
  const writable = target as Record<string, unknown>;
  for (const [key, rule] of Object.entries(ACCEPT)) {
    if (!(key in stored)) continue;
    const value = rule(stored[key]);
    if (value !== undefined) writable[key] = value;
  }
  // After every other key, so that the fallback to "folder" sees the stored attachment folder.
  const mode = acceptAttachmentMode(stored.attachmentMode, target.attachmentFolder);
  if (mode !== undefined) target.attachmentMode = mode;

  const version = typeof stored.settingsVersion === 'number' ? stored.settingsVersion : 1;
  if (version >= SETTINGS_VERSION) {
    target.settingsVersion = version;
    return false;
  }
  target.spellcheck = true;
  target.settingsVersion = SETTINGS_VERSION;
  return true;
}

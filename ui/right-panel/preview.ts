// The preview frame's address and sandbox.
import { frameAddress, isLocalHost } from '../editor/blocks/frames';

/** The site's scripts run in the frame under the dev server's own origin, which is never the app's; it may
 * not navigate the app, open windows or reach the app's page. */
export const PREVIEW_SANDBOX = 'allow-scripts allow-same-origin allow-forms';

/** The frame's address: the dev server's address followed by `path`, or null unless that is an http(s)
 * address on this machine (the dev server never serves elsewhere, and nothing else belongs in the frame). */
export function previewFrameAddress(devUrl: string, path: string): string | null {
  const address = frameAddress(`${devUrl.replace(/\/+$/, '')}${path && !path.startsWith('/') ? '/' : ''}${path}`);
  if (!address) return null;
  return isLocalHost(new URL(address).hostname) ? address : null;
}

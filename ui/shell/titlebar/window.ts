// The window's full screen, which the workspace keeps track of; the plain window controls are in window-calls.
import { shellCall } from '../../lib/bridge';
import { workspace } from '../../workspace';

export { startDragging, minimizeWindow, toggleMaximize, closeWindow } from './window-calls';

/** Puts the window into full screen or out of it. */
export async function setFullscreen(on: boolean): Promise<void> {
  try {
    await shellCall('window.setFullscreen', { fullscreen: on });
    workspace.panels.fullscreen = on;
  } catch (error) {
    workspace.setStatus(`Could not toggle fullscreen: ${String(error)}`, 5000);
  }
}

/** Asks the window whether it is full screen and switches to the other state. */
export async function toggleFullscreen(): Promise<void> {
  try {
    const now = (await shellCall('window.isFullscreen')) === true;
    await shellCall('window.setFullscreen', { fullscreen: !now });
    workspace.panels.fullscreen = !now;
  } catch (error) {
    workspace.setStatus(`Could not toggle fullscreen: ${String(error)}`, 5000);
  }
}

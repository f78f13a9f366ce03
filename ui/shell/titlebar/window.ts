// The window's own controls, drawn by the interface: the shell does the moving, resizing and closing.
import { shellCall } from '../bridge';
import { workspace } from '../../workspace';

/** Starts moving the window with the pointer; called from the press that began the drag. */
export function startDragging(): void {
  shellCall('window.startDragging').catch(() => {});
}

export function minimizeWindow(): void {
  shellCall('window.minimize').catch(() => {});
}

export function toggleMaximize(): void {
  shellCall('window.toggleMaximize').catch(() => {});
}

export function closeWindow(): void {
  shellCall('window.close').catch(() => {});
}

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

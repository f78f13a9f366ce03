// The window's own controls, drawn by the interface: the shell does the moving, resizing and closing. Only the
// bridge is needed here, so the frame drawn before the rest of the interface can use them.
import { shellCall } from '../../lib/bridge';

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

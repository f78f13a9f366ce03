import { afterEach, describe, expect, it } from 'vitest';
import { installDropHandling } from './drops';

function dropOn(target: Element, files: File[]): DragEvent {
  const event = new Event('drop', { bubbles: true, cancelable: true }) as DragEvent;
  Object.defineProperty(event, 'dataTransfer', { value: { types: ['Files'], files } });
  target.dispatchEvent(event);
  return event;
}

describe('files dropped from the file manager', () => {
  let stop: (() => void) | null = null;
  afterEach(() => {
    stop?.();
    document.body.innerHTML = '';
  });

  it('hands images dropped on a frontmatter field to that field, and nothing elsewhere', () => {
    document.body.innerHTML =
      '<div data-drop-zone><div class="vk-fm-row" data-key="cover"><div data-vk-path="image.src"><input></div></div><p>body</p></div>';
    stop = installDropHandling();
    const received: { files: string[]; path: string | undefined }[] = [];
    document.querySelector('.vk-fm-row')!.addEventListener('vk-fm-image-drop', (event) => {
      const target = event.target as HTMLElement;
      received.push({ files: (event as CustomEvent<File[]>).detail.map((f) => f.name), path: target.closest<HTMLElement>('[data-vk-path]')?.dataset.vkPath });
    });
    const png = new File(['x'], 'photo.png', { type: 'image/png' });
    const text = new File(['x'], 'notes.txt', { type: 'text/plain' });

    const event = dropOn(document.querySelector('input')!, [png, text]);
    expect(event.defaultPrevented).toBe(true);
    expect(received).toEqual([{ files: ['photo.png'], path: 'image.src' }]);

    dropOn(document.querySelector('p')!, [png]);
    dropOn(document.querySelector('input')!, [text]);
    expect(received).toHaveLength(1);
  });
});

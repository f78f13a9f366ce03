// Watching whether a card is on screen, for the loading of its images.

/** How far outside the viewport a card starts loading its cover. */
export const COVER_MARGIN = '300px';

/** Calls `onNear` once, when `element` first comes within the cover margin of the viewport, then stops
 * watching. Without an observer (an old engine, tests) it calls at once. Answers the function that stops. */
export function whenNear(element: Element, onNear: () => void): () => void {
  if (typeof IntersectionObserver === 'undefined') {
    onNear();
    return () => {};
  }
  const observer = new IntersectionObserver((entries) => {
    if (!entries.some((entry) => entry.isIntersecting)) return;
    observer.disconnect();
    onNear();
  }, { rootMargin: COVER_MARGIN });
  observer.observe(element);
  return () => observer.disconnect();
}

/** Calls `onChange` with whether `element` is in the viewport, each time that changes. Without an observer it
 * reports visible once. Answers the function that stops. */
export function watchVisible(element: Element, onChange: (visible: boolean) => void): () => void {
  if (typeof IntersectionObserver === 'undefined') {
    onChange(true);
    return () => {};
  }
  const observer = new IntersectionObserver((entries) => {
    const last = entries[entries.length - 1];
    if (last) onChange(last.isIntersecting);
  });
  observer.observe(element);
  return () => observer.disconnect();
}

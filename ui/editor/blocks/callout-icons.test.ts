import { describe, expect, it } from 'vitest';
import { CALLOUT_ICONS, calloutIconCss, installCalloutIcons } from './callout-icons';

describe('callout icons', () => {
  it('gives every named type its icon, as a mask so it takes the callout colour', () => {
    const css = calloutIconCss();
    const types = CALLOUT_ICONS.flatMap(([, t]) => t);
    expect(types).toEqual(expect.arrayContaining(['note', 'tldr', 'todo', 'hint', 'done', 'faq', 'caution', 'missing', 'error', 'bug', 'example', 'cite']));
    for (const type of types) expect(css).toContain(`.cm-callout-${type}.cm-callout-head .vk-callout-title::before`);
    expect(css).toContain('mask: url("data:image/svg+xml,%3Csvg');
    expect(css).not.toContain('.cm-callout-custom.');
  });

  it('puts its style sheet in the page once', () => {
    installCalloutIcons();
    installCalloutIcons();
    expect(document.querySelectorAll('#vk-callout-icons')).toHaveLength(1);
  });
});

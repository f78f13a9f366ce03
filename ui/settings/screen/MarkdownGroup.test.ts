import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';

const written: { updates?: { markdownFeatures?: unknown } }[] = [];
vi.mock('../../lib/bridge', () => ({
  invoke: async (cmd: string, args: { updates?: object }) => {
    if (cmd === 'write_velk_json') written.push(args);
    return null;
  },
  listen: () => () => {},
  shellCall: async () => null,
}));

import { siteChoices, workspace } from '../../workspace';
import { store } from '../../editor/store';
import { applyDialectOverrides, type SiteDialect } from '../../markdown/dialect/detect';
import { FEATURE_KEYS } from '../../markdown/dialect/features';
import { rebuildSiteDialect } from '../../workspace/site-dialect';
import MarkdownGroup from './MarkdownGroup.svelte';

Element.prototype.scrollIntoView = () => {};

function detected(): SiteDialect {
  const features = Object.fromEntries(FEATURE_KEYS.map((k) => [k, { renders: false, via: [] as string[] }])) as SiteDialect['features'];
  features.math = { renders: true, via: ['remark-math'] };
  features.mermaid = { renders: true, via: ['astro-mermaid'] };
  return { processor: 'unified', astroMajor: 5, features, imageGrid: null, mermaidRenderer: 'pele' };
}

beforeEach(() => {
  workspace.vault.contentRoot = '/sites/blog/src/content';
  siteChoices.choices = { lists: {}, markdownFeatures: { callouts: true } };
  workspace.site.siteDialectDetected = detected();
  rebuildSiteDialect();
  written.length = 0;
});
afterEach(() => cleanup());

async function open() {
  const view = render(MarkdownGroup, { dialect: workspace.site.siteDialect! });
  await fireEvent.click(view.container.querySelector('#st-group-markdown')!);
  await tick();
  return view;
}

describe('the Markdown group of Settings', () => {
  it('explains each feature and shows the choice in force', async () => {
    const { container } = await open();
    expect(container.querySelector('.st-md-summary')!.textContent).toBe(
      "Your site renders Markdown with remark and rehype on Astro 5. Velk underlines syntax your site won't render. Correct any it read wrong.");
    const row = (key: string) => container.querySelector(`[data-feature="${key}"]`)!;
    expect(row('math').textContent).toContain('Rendered by remark-math.');
    expect(row('callouts').textContent).toContain('No plugin found, so your site shows callouts as plain quotes. You marked it supported.');
    const callouts = row('callouts').querySelector('select')!;
    expect(callouts.getAttribute('aria-label')).toBe('Callouts on your site');
    expect(callouts.value).toBe('on');
    expect([...row('math').querySelectorAll('option')].map((o) => o.textContent)).toEqual(['Auto: supported', 'Supported', 'Not supported']);
    expect((container.querySelector('select[aria-label="Mermaid drawn by"]') as HTMLSelectElement).options[0].textContent).toBe('Auto: Pele');
  });

  it('a correction is kept for the site and reaches the editor at once', async () => {
    const { container } = await open();
    const math = container.querySelector('[data-feature="math"] select') as HTMLSelectElement;
    math.value = 'off';
    await fireEvent.change(math);
    await vi.waitFor(() => expect(workspace.site.siteDialect?.features.math.renders).toBe(false), { timeout: 30_000 });
    expect(written.at(-1)?.updates?.markdownFeatures).toEqual({ callouts: true, math: false });
    expect(store.dialect?.features?.math?.renders).toBe(false);
    expect(workspace.site.siteDialectDetected?.features.math.renders).toBe(true);
  });

  it('takes the detected dialect back when a correction is cleared', () => {
    const corrected = applyDialectOverrides(detected(), { math: false });
    expect(applyDialectOverrides(detected(), {}).features.math).toEqual(detected().features.math);
    expect(corrected.features.math.detected).toBe(true);
  });
});

// What the SEO views make of an audit: bands and their words, checks grouped by outcome, an entry's issue line,
// and the entry and collection views drawn from them.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';

vi.mock('../lib/bridge', async () => (await import('../workspace/fake-core')).fakeBridgeModule());

import { workspace } from '../workspace/workspace.svelte';
import type { SeoAudit, SeoCheck, SeoStatus } from './entry-audit';
import type { CollectionAudit, CollectionAuditEntry } from './audit';
import { bandColour, bandCounts, bandOf, bandWord, entriesByScore, groupChecks, issueLine } from './view-model';
import SeoPanel from './SeoPanel.svelte';
import CollectionSeoView from './CollectionSeoView.svelte';

const check = (id: string, status: SeoStatus, label = id): SeoCheck => ({ id, label, status, detail: `${label} is ${status}`, weight: 1 });

const audit = (score: number, checks: SeoCheck[], more: Partial<SeoAudit> = {}): SeoAudit => ({
  score, checks, composedTitle: '', mapping: { titleField: 'title', descriptionField: '', keywordField: '', slug: '' }, ...more,
});

const entry = (path: string, score: number, checks: SeoCheck[] = [], crossIssues: string[] = [], draft = false): CollectionAuditEntry => ({
  path, title: path.replace(/\.md$/, ''), url: `/${path}`, draft, audit: audit(score, checks), crossIssues,
});

const collection = (entries: CollectionAuditEntry[], more: Partial<CollectionAudit> = {}): CollectionAudit => ({
  typeId: 'blog', typeName: 'Blog', score: entries.length ? Math.round(entries.reduce((n, e) => n + e.audit.score, 0) / entries.length) : 0,
  entries, unreadable: [], considered: entries.length, skippedDrafts: 0, ...more,
});

afterEach(() => cleanup());

describe('score bands', () => {
  it.each([
    [100, 'good', 'Looking good', '#34d399'],
    [80, 'good', 'Looking good', '#34d399'],
    [79, 'attention', 'Needs attention', '#fbbf24'],
    [60, 'attention', 'Needs attention', '#fbbf24'],
    [59, 'work', 'Needs work', 'var(--danger, #f87171)'],
    [40, 'work', 'Needs work', 'var(--danger, #f87171)'],
  ])('a score of %i is %s', (score, band, word, colour) => {
    expect([bandOf(score), bandWord(score), bandColour(score)]).toEqual([band, word, colour]);
  });

  it('counts a collection by band and lists its entries lowest first', () => {
    const audited = collection([entry('a.md', 85), entry('b.md', 40), entry('c.md', 60), entry('d.md', 80)]);
    expect(bandCounts(audited)).toEqual({ good: 2, attention: 1, work: 1 });
    expect(entriesByScore(audited).map((e) => e.path)).toEqual(['b.md', 'c.md', 'd.md', 'a.md']);
    expect(audited.entries.map((e) => e.path)).toEqual(['a.md', 'b.md', 'c.md', 'd.md']);
  });
});

describe('grouping and issue lines', () => {
  it('groups failures, warnings, passes and unchecked in that order, leaving out empty groups', () => {
    const groups = groupChecks([check('a', 'pass'), check('b', 'na'), check('c', 'fail'), check('d', 'pass')]);
    expect(groups.map((g) => [g.label, g.checks.map((c) => c.id)])).toEqual([
      ['Failures', ['c']], ['Passed', ['a', 'd']], ['Not checked', ['b']],
    ]);
  });

  it.each([
    ['cross issues, then failing, then warning labels', [check('t', 'warn', 'Title'), check('d', 'fail', 'Meta description')], ['Duplicate URL'],
      'Duplicate URL · Meta description · Title'],
    ['the first four only', [check('a', 'fail', 'A'), check('b', 'fail', 'B'), check('c', 'warn', 'C'), check('d', 'warn', 'D')], ['Duplicate title'],
      'Duplicate title · A · B · C'],
    ['passes and unchecked are no issues', [check('a', 'pass', 'A'), check('b', 'na', 'B')], [], 'No issues'],
  ])('%s', (_name, checks, cross, line) => {
    expect(issueLine(entry('x.md', 50, checks, cross))).toBe(line);
  });
});

describe('the entry view', () => {
  it('shows the score, the counts, failures and warnings open, passes closed, the scored title and the fields read', async () => {
    const view = render(SeoPanel, {
      audit: audit(64, [check('title', 'warn', 'Title'), check('alt-text', 'fail', 'Image alt text'), check('naked-links', 'pass', 'Naked links'),
        check('keyword-slug', 'na', 'Keyword in slug')], {
        composedTitle: 'Hello | Site', mapping: { titleField: 'title', descriptionField: 'summary', keywordField: '', slug: 'hello' },
      }),
    });
    expect(view.getByRole('img').getAttribute('aria-label')).toBe('SEO score 64 of 100');
    expect(view.getByText('Needs attention')).toBeTruthy();
    expect(view.getByText('1 failing · 1 warning')).toBeTruthy();
    const heads = () => view.container.querySelectorAll('.seo-group-head');
    expect([...heads()].map((h) => [h.textContent?.replace(/\s+/g, ' ').trim(), h.getAttribute('aria-expanded')])).toEqual([
      ['▸ Failures1', 'true'], ['▸ Warnings1', 'true'], ['▸ Passed1', 'false'], ['▸ Not checked1', 'false'],
    ]);
    const labels = () => [...view.container.querySelectorAll('.seo-label')].map((el) => el.textContent);
    expect(labels()).toEqual(['Image alt text', 'Title']);
    expect(view.getByText('Scored as: Hello | Site').getAttribute('title')).toBe('Hello | Site');
    await fireEvent.click(heads()[2]);
    expect(labels()).toEqual(['Image alt text', 'Title', 'Naked links']);
    expect([...view.container.querySelectorAll('.seo-map code')].map((el) => el.textContent)).toEqual(['title', 'summary', '(none)', 'hello']);
  });

  it('opens Settings at the SEO fields from its footer', async () => {
    const onConfigure = vi.fn();
    const view = render(SeoPanel, { audit: audit(100, [check('title', 'pass', 'Title')]), onConfigure });
    expect(view.getByText('0 failing · 0 warnings')).toBeTruthy();
    await fireEvent.click(view.getByText('Configure SEO fields…'));
    expect(onConfigure).toHaveBeenCalledOnce();
    expect([workspace.panels.settingsOpen, workspace.panels.settingsSection, workspace.panels.settingsGroup]).toEqual([true, 'content', 'seo']);
  });
});

describe('the collection view', () => {
  const props = (more: Record<string, unknown>) => ({
    audit: null, running: false, progress: null, publishedOnly: false, collectionName: 'Blog',
    onRerun: vi.fn(), onTogglePublishedOnly: vi.fn(), onOpen: vi.fn(), onClose: vi.fn(), ...more,
  });
  const body = (view: { container: HTMLElement }) => view.container.querySelector('.cseo-body')!.textContent!.replace(/\s+/g, ' ').trim();

  it.each([
    ['a run with progress', { running: true, progress: { done: 3, total: 9 } }, 'Auditing 3 of 9…'],
    ['a run without progress', { running: true }, 'Auditing…'],
    ['no audit yet', {}, 'Run an audit to score every note in this collection. Run audit'],
    ['only drafts, skipped', { audit: collection([], { skippedDrafts: 1 }) },
      'Nothing to audit in Blog. 1 draft skipped. Turn off "Published only" to include them.'],
  ])('%s', (_name, more, text) => {
    expect(body(render(CollectionSeoView, props(more)))).toBe(text);
  });

  it('sums up the collection and lists its entries lowest first; a row opens its entry', async () => {
    const onOpen = vi.fn();
    const audited = collection([
      entry('good.md', 90),
      entry('poor.md', 45, [check('title', 'fail', 'Title')], ['Duplicate title'], true),
      entry('fair.md', 70, [check('alt-text', 'warn', 'Image alt text')], ['Duplicate title']),
    ], { unreadable: ['broken.md'] });
    const view = render(CollectionSeoView, props({ audit: audited, onOpen }));
    expect(view.container.querySelector('.cseo-average')!.textContent).toBe('68 average');
    expect(view.container.querySelector('.cseo-bands')!.textContent).toBe('1 good1 needs attention1 needs work');
    expect([...view.container.querySelectorAll('.cseo-tally li')].map((li) => li.textContent)).toEqual([
      '2 Duplicate title', '1 Image alt text', '1 Title',
    ]);
    expect(body(view)).toContain('1 note could not be read and is not counted in the average.');
    const rows = [...view.container.querySelectorAll<HTMLButtonElement>('.cseo-row')];
    expect(rows.map((r) => r.textContent!.replace(/\s+/g, ' ').trim())).toEqual([
      '45 poorDraft Duplicate title · Title', '70 fair Duplicate title · Image alt text', '90 good No issues',
    ]);
    await fireEvent.click(rows[0]);
    expect(onOpen).toHaveBeenCalledWith('poor.md');
  });
});

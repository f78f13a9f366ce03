import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { filterComponents, LIST_LIMIT, shownProps } from './builder';
import type { Component } from './catalogue';
import ComponentBuilder from './ComponentBuilder.svelte';

Element.prototype.scrollIntoView = () => {};
afterEach(() => cleanup());

const comp = (name: string, importPath: string, extra: Partial<Component> = {}): Component =>
  ({ name, importPath, importKind: 'default', framework: 'astro', acceptsChildren: true, props: [], ...extra });

const COUNTER = comp('Counter', '@/components/Counter.tsx', {
  framework: 'react',
  props: [{ name: 'start', type: 'number', optional: false }, { name: 'label', type: 'string', optional: false }, { name: 'step', type: 'number', optional: true }],
});
const LIST = [comp('Hero', '@/components/Hero.astro'), comp('Banner', '@/widgets/hero/Banner.astro'), comp('SuperHero', '@/components/SuperHero.astro'), COUNTER];

describe('the component list', () => {
  it('ranks name prefixes, then containment, then import-path matches', () => {
    expect(filterComponents(LIST, ' HERO ').map((c) => c.name)).toEqual(['Hero', 'SuperHero', 'Banner']);
    expect(filterComponents(LIST, 'zzz')).toEqual([]);
  });

  it('keeps the first 80 after sorting', () => {
    const many = Array.from({ length: 100 }, (_, i) => comp(`Card${String(99 - i).padStart(2, '0')}`, '@/c'));
    const shown = filterComponents(many, 'card');
    expect(shown.length).toBe(LIST_LIMIT);
    expect(shown[0].name).toBe('Card00');
    expect(filterComponents(many, '')[0].name).toBe('Card99');
  });

  it('shows props the component no longer declares, as optional', () => {
    expect(shownProps(COUNTER, ['start', 'gone']).map((p) => [p.name, p.optional, p.type])).toEqual([
      ['start', false, 'number'], ['label', false, 'string'], ['step', true, 'number'], ['gone', true, 'unknown'],
    ]);
  });
});

function open(props: Record<string, unknown> = {}) {
  const onInsert = vi.fn();
  const onReplace = vi.fn();
  const onClose = vi.fn();
  const view = render(ComponentBuilder, { components: LIST, onInsert, onReplace, onClose, ...props });
  return { ...view, onInsert, onReplace, onClose };
}

const key = async (k: string) => {
  await fireEvent.keyDown(window, { key: k });
  await tick();
};

describe('the builder dialog', () => {
  it('choosing a React component pre-enables its required props and offers hydration, client:idle first', async () => {
    const { container, onInsert, onClose } = open();
    const filter = container.querySelector('input[placeholder="Insert component…"]') as HTMLInputElement;
    await fireEvent.input(filter, { target: { value: 'count' } });
    await key('Enter');
    const checked = [...container.querySelectorAll('.vk-builder-prop')].map((el) => [el.querySelector('.vk-builder-prop-name')!.textContent, (el.querySelector('input') as HTMLInputElement).checked]);
    expect(checked).toEqual([['start', true], ['label', true], ['step', false]]);
    expect((container.querySelector('input[value="client:idle"]') as HTMLInputElement).checked).toBe(true);
    expect(container.textContent).toContain('Tab moves between values after insert');
    await key('Enter');
    expect(onInsert).toHaveBeenCalledWith(COUNTER, ['start', 'label'], 'client:idle');
    expect(onClose).toHaveBeenCalled();
  });

  it('an Astro component without props is inserted at once; arrows stop at the ends', async () => {
    const { onInsert } = open();
    await key('ArrowUp');
    await key('Enter');
    expect(onInsert).toHaveBeenCalledWith(LIST[0], [], 'none');
  });

  it('Escape in the props step of a new insertion goes back to the list, then closes', async () => {
    const { container, onClose } = open();
    await key('ArrowDown');
    await key('ArrowDown');
    await key('ArrowDown');
    await key('ArrowDown');
    await key('Enter');
    expect(container.querySelector('.vk-builder-props')).not.toBeNull();
    await key('Escape');
    expect(container.querySelector('input[placeholder="Insert component…"]')).not.toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await key('Escape');
    expect(onClose).toHaveBeenCalled();
  });

  it('editing opens on the props with a stale prop kept; Escape closes; Update replaces', async () => {
    const edit = { component: COUNTER, enabledProps: ['start', 'gone'], directive: 'client:load' };
    const { container, onReplace, onClose } = open({ edit });
    expect(container.textContent).toContain('Edit MDX component');
    expect(container.textContent).toContain('Existing values are kept for enabled props');
    expect((container.querySelector('input[value="client:load"]') as HTMLInputElement).checked).toBe(true);
    await fireEvent.click([...container.querySelectorAll('button')].find((b) => b.textContent === 'Update')!);
    expect(onReplace).toHaveBeenCalledWith(edit, COUNTER, ['start', 'gone'], 'client:load');
    const second = open({ edit });
    await key('Escape');
    expect(second.onClose).toHaveBeenCalled();
    expect(onClose).toHaveBeenCalled();
  });
});

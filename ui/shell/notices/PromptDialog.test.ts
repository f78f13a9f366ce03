import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import PromptDialog from './PromptDialog.svelte';
import { prompt } from './state.svelte';

afterEach(() => cleanup());

describe('the prompt dialog with an empty text', () => {
  it.each([
    ['waits for text by default', false, true, null],
    ['answers "" when the prompt allows an empty answer', true, false, ''],
  ])('%s', async (_name, allowEmpty, disabled, answer) => {
    render(PromptDialog);
    const asked = prompt('Describe this image', { value: '', okLabel: 'Add image', allowEmpty });
    await tick();
    const ok = screen.getByRole('button', { name: 'Add image' }) as HTMLButtonElement;
    expect(ok.disabled).toBe(disabled);
    await fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Enter' });
    if (disabled) {
      expect(screen.queryByRole('textbox')).not.toBeNull();
      await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    }
    expect(await asked).toBe(answer);
  });
});

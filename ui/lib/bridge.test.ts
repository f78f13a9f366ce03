import { describe, expect, it, vi } from 'vitest';
import { invoke, listen } from './bridge';

// What the page posts for the app's relay: the call as JSON text.
function lastPosted(spy: ReturnType<typeof vi.spyOn>): { id: number; cmd?: string; args: unknown } {
  const [message] = spy.mock.calls.at(-1)!;
  return JSON.parse((message as { text: string }).text);
}

describe('the page end of the bridge', () => {
  it('settles each call from its answer and hands events to listeners', async () => {
    const post = vi.spyOn(window, 'postMessage').mockImplementation(() => {});
    const answered = invoke('read_note', { vault: '/v', path: '/v/a.md' });
    const sent = lastPosted(post);
    expect(sent).toMatchObject({ cmd: 'read_note', args: { vault: '/v', path: '/v/a.md' } });
    window.__velkReceive!(JSON.stringify({ id: sent.id, ok: true, value: 'text' }));
    await expect(answered).resolves.toBe('text');

    const refused = invoke('List_vault');
    window.__velkReceive!(JSON.stringify({ id: lastPosted(post).id, ok: false, error: 'Command List_vault not found' }));
    await expect(refused).rejects.toBe('Command List_vault not found');

    const seen: unknown[] = [];
    const stop = listen('vault-changed', (payload) => seen.push(payload));
    window.__velkReceive!(JSON.stringify({ event: 'vault-changed', payload: { changed: ['/v/a.md'] } }));
    stop();
    window.__velkReceive!(JSON.stringify({ event: 'vault-changed', payload: {} }));
    expect(seen).toEqual([{ changed: ['/v/a.md'] }]);
    post.mockRestore();
  });

  it.each(['null', '42', '"text"', 'not json', '{"id": 99999, "ok": true}'])('ignores the stray message %s', (text) => {
    expect(() => window.__velkReceive!(text)).not.toThrow();
  });
});

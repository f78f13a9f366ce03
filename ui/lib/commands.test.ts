import { describe, expect, it, vi } from 'vitest';
import { createCommands, type Invoke } from './commands';
import { readCoreCommands, type CoreArgRule } from './core-commands.mjs';

type Client = Record<string, (...a: unknown[]) => Promise<unknown>>;

function fake(answer: unknown = null) {
  const invoke = vi.fn<Invoke>(async () => answer);
  return { invoke, client: createCommands(invoke) as unknown as Client };
}

const bytes = new Uint8Array([0, 1, 254, 255]);
const b64 = 'AAH+/w==';

// Well-typed arguments for the client functions that take something other than strings; every other
// function is given a string for each of its parameters.
const argumentsOf: Record<string, unknown[]> = {
  listVault: ['/v', true],
  saveRecoveryData: [{ originalPath: 'a.md', reason: 'backup', content: 'text' }],
  readEntry: ['/v', 'a.txt', '/p', true],
  writeNoteChange: ['/v', 'a.md', 'x', 'stamp', { from: 1, to: 2, crlf: true, bom: false }],
  createNoteAt: [{ vault: '/v', folder: 'blog', slug: 's', fileOrganization: 'flat', indexFileName: 'index', content: 'c' }],
  writeBinaryFile: ['/v', 'img', 'a.png', bytes],
  searchNotes: ['/v', 'q', 50],
  spellCheck: [['a', 'b']],
  overwriteImage: ['/v', 'img/a.png', bytes],
  searchStockImages: [{ provider: 'pexels', query: 'sea', page: 2, orientation: 'any', apiKey: 'k', proxy: '' }],
  listCssSnippets: ['/v', { a: true }],
  gitSync: ['/p', 'msg', ['a.md']],
  gitRemoteStatus: ['/p', false],
  gitAnswerPrograms: ['/p', true],
  probeRoutes: ['http://localhost:4321', ['/a']],
  themeFinish: ['/p', ['a'], ['b'], 'm'],
  themeUndo: [{ root: '/p', before: 'abc', touched: ['a'], added: [], committed: true, message: 'm' }],
};

// Whether a sent value has the JSON shape the core's rule accepts; null stands for an optional argument
// the caller left out.
function fits(value: unknown, rule: CoreArgRule): boolean {
  if (value === null || value === undefined) return value === null && rule.optional;
  switch (rule.type) {
    case 'string':
    case 'bytes':
      return typeof value === 'string';
    case 'bool':
      return typeof value === 'boolean';
    case 'u32':
    case 'size':
      return Number.isInteger(value) && (value as number) >= 0;
    case 'json':
      return true;
    case 'stringList':
      return Array.isArray(value) && value.every((item) => typeof item === 'string');
    case 'boolMap':
      return typeof value === 'object' && !Array.isArray(value) && Object.values(value).every((v) => typeof v === 'boolean');
  }
}

// Calls every client function once with well-typed arguments: command name -> [function, argument object sent].
async function callEveryFunction() {
  const { invoke, client } = fake('');
  const sent = new Map<string, [string, Record<string, unknown>][]>();
  for (const [fn, call] of Object.entries(client)) {
    invoke.mockClear();
    await call(...(argumentsOf[fn] ?? Array.from({ length: call.length }, () => 'x')));
    expect(invoke, fn).toHaveBeenCalledTimes(1);
    const [cmd, args] = invoke.mock.calls[0];
    sent.set(cmd, [...(sent.get(cmd) ?? []), [fn, (args ?? {}) as Record<string, unknown>]]);
  }
  return sent;
}

describe('command client against the core', () => {
  const core = readCoreCommands();

  it('has one function for each command of the core, and none for anything else', async () => {
    const sent = await callEveryFunction();
    expect([...sent.keys()].sort()).toEqual(core.map((c) => c.name).sort());
    for (const [cmd, callers] of sent) expect(callers.map(([fn]) => fn), cmd).toHaveLength(1);
  });

  it.each(core.map((c) => [c.name, c] as const))('%s: sends exactly the keys the core reads, each of its type', async (name, command) => {
    const [, args] = (await callEveryFunction()).get(name)?.[0] ?? ['', {}];
    expect(Object.keys(args).sort()).toEqual(command.args.map((rule) => rule.key).sort());
    for (const rule of command.args) expect(fits(args[rule.key], rule), `${rule.key} as ${rule.type}`).toBe(true);
    // The bridge carries JSON text: nothing may be lost on the way.
    expect(JSON.parse(JSON.stringify(args))).toStrictEqual(args);
  });
});

describe('command client', () => {
  it.each([
    ['openTerminal', ['/v', '  kitty '], { dir: '/v', app: 'kitty' }],
    ['openTerminal', ['/v', '   '], { dir: '/v', app: null }],
    ['openTerminal', ['/v'], { dir: '/v', app: null }],
    ['listVault', ['/v'], { path: '/v', includeHidden: false }],
    ['listVault', ['/v', null], { path: '/v', includeHidden: false }],
    ['openNewInstance', [], { vault: null }],
    ['gitSync', ['/p', 'm'], { root: '/p', message: 'm', only: null }],
    ['writeTextFile', ['/v', 'a.css', 'x', '/p'], { vault: '/v', path: 'a.css', content: 'x', projectRoot: '/p', expected: null }],
    ['writeNote', ['/v', 'a.md', 'x', 'stamp'], { vault: '/v', path: 'a.md', content: 'x', expected: 'stamp' }],
    ['saveRecoveryData', [{ originalPath: 'a.md', content: 'x' }], { value: { originalPath: 'a.md', content: 'x' } }],
    ['saveRecoveryData', [{ originalPath: 'a.md', content: 'x' }, true], { value: { originalPath: 'a.md', content: 'x' } }],
    ['readEntry', ['/v', 'a.md'], { vault: '/v', path: 'a.md', projectRoot: null, lossy: null }],
    ['writeBinaryFile', ['/v', 'img', 'a.png', bytes], { vault: '/v', relDir: 'img', name: 'a.png', bytes: b64 }],
    [
      'searchStockImages',
      [{ provider: 'pexels', query: 'sea', page: 2, orientation: 'any', apiKey: 'k', proxy: '', extra: 1 }],
      { provider: 'pexels', query: 'sea', page: 2, orientation: 'any', apiKey: 'k', proxy: '' },
    ],
  ])('%s fills in what the caller leaves out and sends what it was given', async (fn, args, payload) => {
    const { invoke, client } = fake();
    await client[fn](...args);
    expect(invoke.mock.calls[0][1]).toStrictEqual(payload);
  });

  it('decodes the base64 answer of read_file_bytes into bytes', async () => {
    const { invoke, client } = fake(b64);
    const answer = await client.readFileBytes('/v', 'img/a.png');
    expect(invoke).toHaveBeenCalledWith('read_file_bytes', { vault: '/v', path: 'img/a.png', projectRoot: null });
    expect(Array.from(answer as Uint8Array)).toEqual([0, 1, 254, 255]);
  });

  it('sends large byte arrays as base64 text that decodes to the same bytes', async () => {
    const big = new Uint8Array(100_000).map((_, i) => (i * 7) % 256);
    const { invoke, client } = fake();
    await client.overwriteImage('/v', 'a.png', big);
    const sent = (invoke.mock.calls[0][1] as { bytes: string }).bytes;
    expect(typeof sent).toBe('string');
    const decoded = Uint8Array.from(atob(sent), (c) => c.charCodeAt(0));
    // Compared in one pass: a deep equality over 100,000 elements takes seconds on a busy machine.
    expect(decoded.length).toBe(big.length);
    expect(decoded.every((b, i) => b === big[i])).toBe(true);
  });

  it('rejects with the core message unchanged', async () => {
    const message = 'invalid args `limit` for command `search_notes`: expected u32';
    const client = createCommands(() => Promise.reject(message));
    await expect(client.searchNotes('/v', 'q', 5)).rejects.toBe(message);
    await expect(client.readFileBytes('/v', 'a.png')).rejects.toBe(message);
  });

  it('answers what the core answered', async () => {
    const { client } = fake([{ tag: 'a', count: 2 }]);
    await expect(client.listTags('/v')).resolves.toEqual([{ tag: 'a', count: 2 }]);
  });
});

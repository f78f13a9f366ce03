// A command client's entry for tests: each command answers through a handler the test sets, every call is kept,
// and a command without a handler answers null. Tests mock the bridge with it.
export type Handler = (args: Record<string, unknown>) => unknown;

export function createFakeCommands() {
  const handlers = new Map<string, Handler>();
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  return {
    handlers,
    calls,
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      const handler = handlers.get(cmd);
      return handler ? handler(args) : null;
    },
    listen: () => () => {},
    shellCall: async () => null,
  };
}

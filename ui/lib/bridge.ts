// The page's end of the bridge to the core. Calls go out as JSON text through window.postMessage to
// the relay the app injects into this window only; answers and events come back as JSON text through
// window.__velkReceive.

type Pending = { resolve: (value: unknown) => void; reject: (reason: string) => void };
type Answer = { id: number; ok: boolean; value?: unknown; error?: string };
type EventMessage = { event: string; payload: unknown };
type Listener = (payload: unknown) => void;

const pending = new Map<number, Pending>();
const listeners = new Map<string, Set<Listener>>();
let nextId = 1;

declare global {
  interface Window {
    __velkReceive?: (text: string) => void;
  }
}

function receive(text: string): void {
  let message: Answer | EventMessage;
  try {
    message = JSON.parse(text);
  } catch {
    return;
  }
  if (typeof message !== 'object' || message === null) return;
  if ('event' in message) {
    for (const listener of listeners.get(message.event) ?? []) listener(message.payload);
    return;
  }
  const waiting = pending.get(message.id);
  if (!waiting) return;
  pending.delete(message.id);
  if (message.ok) waiting.resolve(message.value ?? null);
  else waiting.reject(message.error ?? 'Velk did not answer.');
}

window.__velkReceive = receive;

function send(message: Record<string, unknown>): Promise<unknown> {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    window.postMessage({ velk: 'call', text: JSON.stringify({ id, ...message }) }, '*');
  });
}

/** Runs one of the core's commands; rejects with the core's message, unchanged. */
export function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return send({ cmd, args });
}

/** Asks the window shell for something (show, minimize, dialogs, ...); rejects with its message. */
export function shellCall(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return send({ shell: name, args });
}

/** Listens to a core event such as "vault-changed"; returns the function that stops listening. */
export function listen(event: string, listener: Listener): () => void {
  let set = listeners.get(event);
  if (!set) listeners.set(event, (set = new Set()));
  set.add(listener);
  return () => set.delete(listener);
}

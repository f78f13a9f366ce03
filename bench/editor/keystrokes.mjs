// The typing measure both editor benchmarks use: from Ctrl+End, each key goes in through WebDriver as a
// real key press, and the page measures from the key event's time stamp to just after the next painted
// frame (a message posted from the frame's animation callback).
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';

/** About `bytes` of Markdown with every construct the live rendering draws. */
export function mixedNote(bytes) {
  const sections = [];
  let total = 0;
  for (let n = 1; total < bytes; n++) {
    const section = [
      `## Section ${n} with *emphasis*`,
      '',
      `Paragraph ${n} has **bold**, *italic*, ~~struck~~, ==highlighted== and \`inline code\` text, a [link](https://example.com/${n})`,
      `and a [[Note ${n}|wikilink]] to another note, plus an internal [page](/posts/${n}) and some plain words to fill the line.`,
      '',
      `- a bullet with **strong** text`,
      `  - a nested bullet`,
      `- [ ] an open task ${n}`,
      `- [x] a done task ${n}`,
      `1. first`,
      `2. second`,
      '',
      `> A quote with *style* in section ${n}.`,
      '',
      '```js',
      `const value${n} = ${n} * 2; // code`,
      '```',
      '',
    ].join('\n');
    sections.push(section);
    total += section.length + 1;
  }
  return `---\ntitle: Long note\n---\n\n# Long note\n\n${sections.join('\n')}\nThe end`;
}

export const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

/** The sorted times of `keys` keystrokes typed at the end of the open note, cycling through `letters`. */
export async function timeKeystrokes(session, keys, letters = 'the quick brown fox jumps over the lazy dog ') {
  // The caret at the very end, scrolled there, as after Ctrl+End.
  await session.press('\uE010', [Session.CONTROL]);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await session.execute(`
    window.__typing = [];
    // One listener, however many notes a run times.
    if (window.__typingListener) window.removeEventListener('keydown', window.__typingListener, true);
    window.addEventListener('keydown', (window.__typingListener = (event) => {
      const start = event.timeStamp;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__typing.push(performance.now() - start);
        channel.port2.postMessage(null);
      });
    }), true);`);
  for (let i = 0; i < keys; i++) {
    await session.press(letters[i % letters.length]);
    await waitFor(async () => (await session.execute('return window.__typing.length')) > i, { what: `keystroke ${i}` });
  }
  return (await session.execute('return window.__typing')).sort((a, b) => a - b);
}

/** Prints the count, median, 95th percentile and maximum of sorted times. */
export function printTimes(times) {
  console.log(`keystrokes: ${times.length}`);
  console.log(`median: ${percentile(times, 50).toFixed(1)} ms`);
  console.log(`95th percentile: ${percentile(times, 95).toFixed(1)} ms`);
  console.log(`max: ${times[times.length - 1].toFixed(1)} ms`);
}

/** A private session bus; the services it starts for the app write into a pipe that is drained and dropped. */
export async function quietBus() {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let text = '';
  while (!text.includes('\n')) {
    const [chunk] = await once(daemon.stdout, 'data');
    text += chunk;
  }
  daemon.stdout.resume();
  return { address: text.split('\n')[0].trim(), stop: () => daemon.kill('SIGTERM') };
}

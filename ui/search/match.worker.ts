// The site-wide matcher's thread: keeps the notes' texts between openings of the replace dialog, answers
// each find in slices (so a newer find ends an older one at its next slice) and builds the written changes
// from the latest answer.
import { MatchEngine, serveMatchRequests, type MatchRequest } from './match-engine';

/** Lets the messages that came meanwhile run, without a timer's clamped delay. */
function pause(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

const serve = serveMatchRequests(new MatchEngine(pause), (reply) => self.postMessage(reply));
self.onmessage = (event: MessageEvent<MatchRequest>) => void serve(event.data);

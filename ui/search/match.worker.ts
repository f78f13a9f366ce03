// The site-wide matcher's thread: holds the loaded notes and answers each find request in turn.
import type { NoteText } from '../shell/records';
import { matchFiles, type MatchAnswer, type MatchRequest } from './matching';

let files: NoteText[] = [];

self.onmessage = (event: MessageEvent<MatchRequest>) => {
  const request = event.data;
  if (request.kind === 'files') {
    files = request.files;
    return;
  }
  const answer: MatchAnswer = { id: request.id, found: matchFiles(files, request.find, request.options) };
  self.postMessage(answer);
};

// The diagram engine is loaded on the first diagram only: the interface's entry chunk, which every start
// loads, holds none of its code, while a chunk of its own does.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { velkBinary } from './webdriver.mjs';

// Names only the diagram engine's own code carries.
const ENGINE_MARKS = ['sequenceDiagram', 'classDiagram', 'stateDiagram'];

test('the entry chunk holds no diagram-renderer code', () => {
  assert.ok(velkBinary, 'VELK_BIN names the built app');
  const dist = join(dirname(velkBinary), 'ui-dist');
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  const entry = /<script[^>]+src="\.?\/?([^"]+\.js)"/.exec(html)?.[1];
  assert.ok(entry, 'index.html names its entry script');
  const entryCode = readFileSync(join(dist, entry), 'utf8');
  for (const mark of ENGINE_MARKS) assert.ok(!entryCode.includes(mark), `the entry chunk holds "${mark}"`);
  const chunks = readdirSync(join(dist, 'assets')).filter((name) => name.endsWith('.js'));
  assert.ok(
    chunks.some((name) => ENGINE_MARKS.some((mark) => readFileSync(join(dist, 'assets', name), 'utf8').includes(mark))),
    'the diagram engine is built as chunks of its own',
  );
});

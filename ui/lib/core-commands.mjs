// The core's command table as velk-cmd describes it, for tests that check the client against it.
// velk-cmd is found at VELK_CMD or in the build folder beside ui/ (the test script builds it first).
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export function readCoreCommands() {
  const velkCmd = process.env.VELK_CMD || resolve(dirname(fileURLToPath(import.meta.url)), '../../build/velk-cmd');
  if (!existsSync(velkCmd))
    throw new Error(`${velkCmd} is missing: build the core first (cmake --build build), or point VELK_CMD at velk-cmd`);
  return JSON.parse(execFileSync(velkCmd, ['--describe-commands'], { encoding: 'utf8' }));
}

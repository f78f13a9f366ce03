/** One argument rule of a core command. */
export interface CoreArgRule {
  key: string;
  type: 'string' | 'bool' | 'u32' | 'size' | 'json' | 'stringList' | 'boolMap' | 'bytes';
  optional: boolean;
}

/** One row of the core's command table. */
export interface CoreCommand {
  name: string;
  args: CoreArgRule[];
}

/** Runs `velk-cmd --describe-commands`; throws when velk-cmd has not been built. */
export function readCoreCommands(): CoreCommand[];

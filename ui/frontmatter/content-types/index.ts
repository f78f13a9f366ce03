// Content types: the description of each collection of the site and the rules every screen applies with it.
export * from './content-type';
export * from './entries';
export * from './new-entry';
export * from './images';
export * from './folders';
export * from './learn';
export * from './theme-icons';
export * from './overrides';

import type { AstroCollectionSchema } from '../lib/records';

/** Writes these files into a new temporary site, links the fixtures' node_modules and runs `astro sync`. */
export function makeSyncedSite(files: Record<string, string>): string;
/** The site's generated schemas as `read_astro_schemas` answers them. */
export function readAstroSchemas(root: string): AstroCollectionSchema[];
export function siteText(root: string, rel: string): string;
/** Whether a path, relative to the site or absolute, exists. */
export function siteFileExists(root: string, rel: string): boolean;
/** Sets a file's times `seconds` into the future. */
export function touchLater(root: string, rel: string, seconds: number): void;
export function removeSite(root: string): void;
/** A file of the repository, by its path from the repository's root. */
export function repoText(rel: string): string;

// The full icon set, loaded on first use by the icon picker: every regular icon by its camel-case name.
const files = import.meta.glob('/node_modules/@phosphor-icons/core/assets/regular/*.svg', {
  query: '?raw',
  import: 'default',
  eager: true,
}) as Record<string, string>;

function camelName(path: string): string {
  const file = path.slice(path.lastIndexOf('/') + 1).replace(/\.svg$/, '');
  return file.replace(/-([a-z0-9])/g, (_, c: string) => c.toUpperCase());
}

/** Every icon's SVG text by name, sorted by name. */
export const ICON_MAP: ReadonlyMap<string, string> = new Map(
  Object.entries(files)
    .map(([path, svg]) => [camelName(path), svg] as [string, string])
    .sort(([a], [b]) => a.localeCompare(b)),
);

// GitHub's colours for the languages a repository card names most often, and label text that stays readable.

const LANGUAGES: Record<string, string> = {
  JavaScript: '#f1e05a', TypeScript: '#3178c6', Python: '#3572A5', Java: '#b07219', Go: '#00ADD8', Rust: '#dea584',
  Ruby: '#701516', PHP: '#4F5D95', C: '#555555', 'C++': '#f34b7d', 'C#': '#178600', Swift: '#F05138', Kotlin: '#A97BFF',
  Shell: '#89e051', HTML: '#e34c26', CSS: '#563d7c', Vue: '#41b883', Svelte: '#ff3e00', Astro: '#ff5a03', Dart: '#00B4AB',
  Scala: '#c22d40', Lua: '#000080',
};

/** The colour of a language's dot; grey for any other. */
export function languageColour(language: string): string {
  return LANGUAGES[language] ?? '#8b949e';
}

/** Black on a light label colour (six hex digits), white on a dark one. */
export function labelTextColour(hex: string): string {
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255 > 0.5 ? '#000' : '#fff';
}

// What else follows "Restore defaults" besides the settings themselves: parts of the program that keep
// something computed from the settings (the SEO audit's findings) register here to recompute it.
const followUps = new Set<() => unknown>();

/** Runs `run` after every restore; answers the function that stops it. */
export function onSettingsRestored(run: () => unknown): () => void {
  followUps.add(run);
  return () => followUps.delete(run);
}

export function afterRestore(): void {
  for (const run of followUps) {
    try {
      void run();
    } catch (error) {
      console.error('After restoring defaults:', error);
    }
  }
}

// What the first frame says while the interface behind it loads.
export const boot = $state({ message: 'Starting…' });

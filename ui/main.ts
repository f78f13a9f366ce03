import { mount } from 'svelte';
import App from './App.svelte';
import { scheduleRevealFallback } from './shell/reveal';
import { settingsStore } from './settings/settings.svelte';
import './markdown/dialect/site-dialect';

// Paint with the settings of the last run before the preferences arrive, and show the window even if the
// start stalls.
settingsStore.load();
settingsStore.applyAppearance();
scheduleRevealFallback();

const app = mount(App, { target: document.getElementById('app')! });

export default app;

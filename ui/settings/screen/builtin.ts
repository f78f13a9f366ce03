// The Settings screen's own sections.
import { registerSettingsSection } from './sections';
import StyleSection from './StyleSection.svelte';
import FeaturesSection from './FeaturesSection.svelte';
import HotkeysSection from './HotkeysSection.svelte';

registerSettingsSection({ id: 'style', label: 'Style', component: StyleSection });
registerSettingsSection({ id: 'features', label: 'Features', component: FeaturesSection });
registerSettingsSection({ id: 'hotkeys', label: 'Hotkeys', component: HotkeysSection });

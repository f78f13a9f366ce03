// The Settings screen's own sections.
import { registerSettingsSection } from './sections';
import StyleSection from './StyleSection.svelte';
import UsabilitySection from './UsabilitySection.svelte';
import ContentSection from './ContentSection.svelte';
import FeaturesSection from './FeaturesSection.svelte';
import HotkeysSection from './HotkeysSection.svelte';
import AboutSection from './AboutSection.svelte';
// The site's own section lives with the site's screens.
import './site-section';

registerSettingsSection({ id: 'style', label: 'Style', component: StyleSection });
registerSettingsSection({ id: 'usability', label: 'Usability', component: UsabilitySection });
registerSettingsSection({ id: 'content', label: 'Content', component: ContentSection });
registerSettingsSection({ id: 'features', label: 'Features', component: FeaturesSection });
registerSettingsSection({ id: 'hotkeys', label: 'Hotkeys', component: HotkeysSection });
registerSettingsSection({ id: 'about', label: 'About', component: AboutSection });

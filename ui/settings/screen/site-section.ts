// Settings > Site, shown while the site configuration marks settings for the form, and whenever the site's theme
// is known or chosen, so its update (and the Undo of one) can be reached on a site without marked settings.
import { registerSettingsSection } from './sections';
import { themeUpdate } from '../../theme_update/store.svelte';
import { siteChoices } from '../../site/site-choices.svelte';
import { workspace } from '../../workspace/workspace.svelte';
import SiteSection from '../../site/SiteSection.svelte';

registerSettingsSection({
  id: 'site',
  label: 'Site',
  component: SiteSection,
  // A theme choice keeps the tab too: turning detection off there must not take away the way back.
  shown: () => !!workspace.site.siteConfigs?.hasConfigMarkers || !!themeUpdate.theme || siteChoices.choices.theme != null,
  searchable: false,
});

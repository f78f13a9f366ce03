// Settings > Site, shown while the site configuration marks settings for the form.
import { registerSettingsSection } from '../settings/screen/sections';
import { workspace } from '../workspace/workspace.svelte';
import SiteSection from './SiteSection.svelte';

registerSettingsSection({
  id: 'site',
  label: 'Site',
  component: SiteSection,
  shown: () => !!workspace.site.siteConfigs?.hasConfigMarkers,
  searchable: false,
});

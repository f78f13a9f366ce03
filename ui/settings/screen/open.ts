// Opening the Settings screen, at a section and, for the Content section, at one of its groups.
import { workspace } from '../../workspace';

export function openSettings(section?: string, group?: string): void {
  const panels = workspace.panels;
  if (section) panels.settingsSection = section;
  if (group) panels.settingsGroup = group;
  panels.settingsOpen = true;
}

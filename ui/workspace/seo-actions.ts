// The SEO audit of the active entry, kept in the workspace store for the right panel's SEO view.
import * as editor from '../editor';
import { contentTypeOf } from '../frontmatter/site-model.svelte';
import { auditTypedEntry, bodyOf, currentThresholds, pageTitleParts } from '../seo/audit';
import { onSettingsRestored } from '../settings/restore';
import { cachedLinks, vaultLinks } from '../site/link-cache';
import { workspace } from './workspace.svelte';

/** A link scan that failed, not tried again for the same vault until its files change. */
let failedScan: { vault: string; epoch: number } | null = null;

/** Audits the active entry from the editor's text and the index's frontmatter and keeps the result in
 * `seoAudit`; answers whether it audited (not without an active entry or its text). Without a loaded link
 * index the internal links are left unchecked and the index loads in the background, after which the
 * audit runs again if the same entry is still active. */
export function runSeoAudit(): boolean {
  const path = workspace.tabs.active;
  const vault = workspace.vault.contentRoot;
  const text = path ? editor.currentText(path) : undefined;
  if (!path || !vault || text === undefined) return false;
  const relPath = workspace.vaultRelative(path);
  const meta = workspace.noteMeta(path);
  const note = { relPath, name: relPath.split('/').pop(), frontmatter: meta?.frontmatter ?? {} };
  const links = cachedLinks(vault);
  workspace.seoAudit = auditTypedEntry(note, contentTypeOf(relPath), bodyOf(text), {
    thresholds: currentThresholds(), titleParts: pageTitleParts(), links,
  });
  const epoch = workspace.vault.vaultEpoch;
  if (!links && !(failedScan?.vault === vault && failedScan.epoch === epoch)) {
    vaultLinks(vault).then(
      () => {
        if (workspace.tabs.active === path && workspace.vault.contentRoot === vault) runSeoAudit();
      },
      () => {
        failedScan = { vault, epoch };
      },
    );
  }
  return true;
}

/** Opens the right panel on the SEO view and audits the active entry. */
export function toggleSeo(): void {
  workspace.panels.rightOpen = true;
  workspace.panels.rightTab = 'seo';
  runSeoAudit();
  workspace.panels.seoOpen = true;
}

/** What the active entry's audit reads from the settings and the site: when it changes, the audit runs
 * again. */
export function seoSettingsKey(): string {
  const path = workspace.tabs.active;
  const type = path ? contentTypeOf(workspace.vaultRelative(path)) : null;
  return JSON.stringify([currentThresholds(), pageTitleParts(), type?.keywordField ?? '', type?.descriptionField ?? '', type?.titleField ?? '']);
}

onSettingsRestored(() => {
  if (workspace.panels.rightOpen && workspace.panels.rightTab === 'seo') runSeoAudit();
});

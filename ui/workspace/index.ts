// The workspace actions and the store they write, under one import.
export {
  workspace, Workspace, noteMeta, displayTitle, findTab, vaultRelative,
} from './workspace.svelte';
export {
  chooseVault, switchVault, loadVault, openStartupVault, refreshTree, siteFilesProject, setPathHidden, isNodeShown, treeKey,
  workspaceName, setWorkspaceName, setVaultNickname, dedupeRecentVaults,
} from './vault';
export { recentVaults, forgetVault, vaultKey, setRecentVaultsOrder, moveRecentVault, reorderRecentVault } from './recent';
export {
  openFile, activateTab, cycleTab, activateTabByIndex, navigateBack, navigateForward, reloadActive, bytesFor,
} from './tabs';
export {
  savePath, saveActive, saveAllDirty, closeTab, closeActiveTab, refreshIndex, scheduleIndexRefresh,
} from './saving';
export { installRecoveryHandlers, offerRecovery, recoverRecord, discardRecord, postponeRecord } from './recovery';
export { reloadRewritten } from './outside-changes';
export { useTheirs, keepMine } from './conflicts';
export {
  requestDevServer, ensureDevServer, resetDevServer, packageManager, syncSchemas,
} from '../site/dev-server';
export { newNote, newNoteIn, newNoteInside, newFolderIn, closeNewNote, createTypedNote } from './create';
export {
  slugRenameRefusal, currentSlug, promptRenameNote, renameActiveSlug, renameNoteBySlug, renameFolder,
} from './rename';
export { trashNote, trashFolder, bulkTrash, TRASH_NAME } from './trash';
export {
  setDraftState, toggleDraft, bulkSetDraft, bulkAddTags, bulkRemoveTags, bulkSetFrontmatter, repairFolderNotes,
} from './bulk-edit';
export { vaultLinks, cachedLinks, forgetLinks } from '../site/link-cache';
export { snippets, loadSnippets, setSnippetEnabled, openSnippetsFolder, clearSnippets } from './snippets.svelte';
export {
  siteChoices, siteAddress, setSiteAddress, setRedirectsOnRename, setBuildFormat, setLinkForm, setMermaidRenderer,
  setThemeSetting, setTitleTemplate, setMarkdownFeature, setCollectionVisible, setDataCollectionVisible,
  setShowSections, setCoverFit, setCardFields, setWrapFieldText, draftsNewContent, setDraftsNewContent,
  newFilesByTitle, setNewFilesByTitle,
} from '../site/site-choices.svelte';
export {
  openTerminal, openProjectConfig, openWrenchConfig, openSettings, revealProjectRoot, relearnProject, rescanComponents,
  refreshSiteConfigs, saveDataFile, siteRoute, activeLiveUrl, copyLiveUrl, openLiveUrl,
} from './project-actions';
export { copyHeadingLink } from './heading-link';
export { setCoverImage, activeImageField, activeAltField } from './cover-image';
export { convertRemoteImages } from './remote-images';
export { runSeoAudit, toggleSeo, seoSettingsKey } from './seo-actions';
export * from './types';
export { updateContentType, setTypeOverride } from '../frontmatter/site-model.svelte';
export {
  resolveCoverImage, coverCacheKey, resolveCardImage, coverValue, pruneCoverCache, clearCoverCache, type CoverFit, type ImageAnswer,
} from './cover-cache';
export {
  chooseRightTab, toggleRightPanel, togglePreview, openTagsPanel, openDashboard, filterDashboardByTag,
} from './panel-actions';
export { startTranslation } from './start-translation';

// Publishing and pulling: the git store and the dialog, under one import.
export {
  remote, refreshRemote, refreshRemoteOnFocus, pullFromRemote, saveForGit,
} from './git-store.svelte';

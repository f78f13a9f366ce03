// What the open editor is told when a setting it draws from changes, so the change shows at once.
import { editorView } from '../../editor';
import { refreshCoverBanner, refreshTypewriter } from '../../editor/blocks';

export function refreshTypewriterNow(): void {
  editorView()?.dispatch({ effects: refreshTypewriter.of(null) });
}

export function refreshBannerNow(): void {
  editorView()?.dispatch({ effects: refreshCoverBanner.of(null) });
}

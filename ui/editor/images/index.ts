// Images drawn as pictures in a note: rows, grids, picking, resizing, removing, copying and cutting.
import type { EditorState, Extension } from '@codemirror/state';
import { ViewPlugin } from '@codemirror/view';
import { pickedImageInput, rowActions } from './picking';
import { RowWidget } from './row-widget';
import { imageLines, type InlineImageContext, pickedImage, rowsField, rowsOf } from './rows';
import { ensureBaseStyle, writeGridStyle } from './styles';
import { trackImageView } from './context';

export { imageContext, refreshAllImages } from './context';
export { defaultImageGridRules, type ImageGridRules, type Stylesheet } from '../../markdown/dialect/grid-rules';
export { shownImageSources } from './rows';

/** The pictures of a note's images for `context`. */
export function inlineImages(context: InlineImageContext): Extension {
  const rows = (state: EditorState) => rowsOf(state, context);
  const actions = rowActions(rows);
  const field = rowsField(rows, (row, editable) => new RowWidget(row, context, actions, editable));
  const styles = ViewPlugin.define((view) => {
    ensureBaseStyle();
    writeGridStyle(context.imageGrids());
    const untrack = trackImageView(view);
    return {
      update(update) {
        if (update.transactions.length) writeGridStyle(context.imageGrids());
      },
      destroy: untrack,
    };
  });
  return [imageLines, pickedImage, field, pickedImageInput, styles];
}

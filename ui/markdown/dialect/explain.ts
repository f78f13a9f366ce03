// The sentences that explain the site's dialect to the user, feature by feature.
import type { DialectFeature } from './features';
import type { SiteDialect } from './detect';

const NOT_RENDERED: Record<DialectFeature, string> = {
  callouts: 'No plugin found, so your site shows callouts as plain quotes.',
  highlights: 'No plugin found, so your site shows the equals signs.',
  comments: 'No plugin found, so comments are published with the post.',
  wikilinks: 'No plugin found, so your site shows the brackets as text.',
  embeds: 'No plugin found, so your site shows embeds as text or broken images.',
  imageGrids: 'No plugin found, so your site shows a paragraph of images one after another, not as a grid.',
  math: 'No plugin found, so your site shows the TeX instead of equations.',
  directives: 'No plugin found, so your site shows the colons as text.',
  mermaid: 'No plugin found, so your site shows diagrams as code.',
  headingIds: 'No plugin found, so your site shows the {#id} in the heading.',
};

/** What the site does with one feature, with the user's correction when it differs from the reading. */
export function explainFeature(dialect: SiteDialect, feature: DialectFeature): string {
  const state = dialect.features[feature];
  const detected = state.overridden ? (state.detected ?? null) : state.renders;
  let text: string;
  if (detected === null) text = 'Velk could not read this from your config.';
  else if (detected) {
    const via = state.via.join(', ');
    if (feature === 'imageGrids') {
      const stylesheet = dialect.imageGrid?.source;
      text = stylesheet
        ? `Laid out by ${via}, with the columns set in ${stylesheet}.`
        : `Laid out by ${via}. Velk found no columns in your stylesheets, so it puts two or three across.`;
    } else text = `${feature === 'comments' ? 'Removed' : 'Rendered'} by ${via}.`;
  } else if (feature === 'directives' && state.note === 'dropped') {
    text = 'Sätteri reads these blocks, but with no plugin to show them it leaves them off the page.';
  } else text = NOT_RENDERED[feature];
  if (state.overridden && state.renders !== detected) text += ` You marked it ${state.renders ? 'supported' : 'not supported'}.`;
  return text;
}

/** The opening of the Markdown group's line: how the site renders Markdown. */
export function dialectSummary(dialect: SiteDialect): string {
  const astro = dialect.astroMajor !== null ? `Astro ${dialect.astroMajor}` : 'Astro';
  if (dialect.processor === 'unknown') return 'Velk could not read your Markdown settings, so it renders everything it knows';
  if (dialect.processor === 'satteri') return `Your site renders Markdown with Sätteri, the ${astro} default`;
  return `Your site renders Markdown with remark and rehype on ${astro}`;
}

// Reading the Markdown setup out of an Astro configuration's text: the integrations, the processor, its
// feature switches and the remark and rehype plugins, without running anything.
import { findDeclaration } from '../../frontmatter/config/collections';
import { importMap } from '../../frontmatter/config/imports';
import { readArrayLiteral, readObjectLiteral } from '../../frontmatter/config/literals';
import { blankComments, matchingClose, skipBlank } from '../../frontmatter/config/scanner';
import { isLocalSpecifier, packageName } from './modules';

export type ConfigProcessor = 'satteri' | 'unified' | 'default';

/** A plugin named in a plugin list: its name and where it comes from (none when defined in place). */
export interface PluginRef {
  name: string;
  specifier: string | null;
}

export interface AstroConfigRead {
  processor: ConfigProcessor;
  /** The processor's feature switches set to true. */
  processorFeatures: string[];
  /** Integrations from packages, by package name. */
  integrations: string[];
  /** Integrations from the site's own code. */
  localIntegrations: PluginRef[];
  plugins: PluginRef[];
  /** Plugin lists named by an identifier, to be read where they are defined. */
  pluginLists: { name: string; specifier: string | null; imported: string }[];
}

const PLUGIN_KEYS = ['remarkPlugins', 'rehypePlugins', 'mdastPlugins', 'hastPlugins'];
const IDENTIFIERS = /(?<![\w$.])[A-Za-z_$][\w$]*/g;
const IDENTIFIER = /^[A-Za-z_$][\w$]*$/;

/** The text from the opening bracket at `at` to its closer, inclusive; "" when unbalanced. */
export function bracketed(code: string, at: number): string {
  const close = matchingClose(code, at);
  return close < 0 ? '' : code.slice(at, close + 1);
}

/** Whether the code defines a function, class or variable of this name. */
export function definesName(code: string, name: string): boolean {
  return findDeclaration(code, name) !== null || new RegExp(`\\b(?:function\\*?|class)\\s+${name.replace(/\$/g, '\\$')}\\b`).test(code);
}

/** The bracketed value an identifier is defined as, when its definition starts with `bracket`. */
export function definedValue(code: string, name: string, bracket: string): string | null {
  const declaration = findDeclaration(code, name);
  if (!declaration || code[declaration.value] !== bracket) return null;
  return bracketed(code, declaration.value) || null;
}

/** The configuration object: the one passed to `defineConfig(`, else the one after `export default`. */
function configObject(code: string): Map<string, string> | null {
  for (const pattern of [/\bdefineConfig\s*\(/g, /\bexport\s+default\s+/g]) {
    for (const m of code.matchAll(pattern)) {
      const at = skipBlank(code, m.index + m[0].length);
      if (code[at] === '{') {
        const object = readObjectLiteral(code.slice(at));
        if (object) return object;
      }
    }
  }
  return null;
}

function configValue(code: string, object: Map<string, string> | null, key: string, bracket: string): string | null {
  if (object) {
    const value = object.get(key)?.trim();
    if (!value) return null;
    if (value[0] === bracket) return bracketed(value, 0) || null;
    return IDENTIFIER.test(value) ? definedValue(code, value, bracket) : null;
  }
  const m = new RegExp(`\\b${key}\\s*:\\s*\\${bracket}`).exec(code);
  return m ? bracketed(code, m.index + m[0].length - 1) || null : null;
}

/** The options objects of every `mdx(` call in the integrations. */
function mdxOptions(integrations: string): Map<string, string>[] {
  const out: Map<string, string>[] = [];
  for (const m of integrations.matchAll(/\bmdx\s*\(/g)) {
    const at = skipBlank(integrations, m.index + m[0].length);
    const object = integrations[at] === '{' ? readObjectLiteral(integrations.slice(at)) : null;
    if (object) out.push(object);
  }
  return out;
}

/** Reads what a configuration's text says about Markdown. */
export function readAstroConfig(source: string): AstroConfigRead {
  const code = blankComments(source);
  const imports = importMap(code);
  const object = configObject(code);
  const read: AstroConfigRead = {
    processor: 'default', processorFeatures: [], integrations: [], localIntegrations: [], plugins: [], pluginLists: [],
  };

  const integrations = configValue(code, object, 'integrations', '[') ?? '';
  const seen = new Set<string>();
  for (const [name] of integrations.matchAll(IDENTIFIERS)) {
    const imported = imports.get(name);
    if (!imported || seen.has(name)) continue;
    seen.add(name);
    if (isLocalSpecifier(imported.specifier)) read.localIntegrations.push({ name, specifier: imported.specifier });
    else if (!read.integrations.includes(packageName(imported.specifier))) read.integrations.push(packageName(imported.specifier));
  }

  const markdownText = configValue(code, object, 'markdown', '{');
  const markdown = markdownText ? readObjectLiteral(markdownText) : null;
  const objects = [...(markdown ? [markdown] : []), ...mdxOptions(integrations)];
  let processorSet = false;
  const plugins = new Set<string>();
  for (const options of objects) {
    const processor = options.get('processor')?.trim();
    const name = processor ? /^[A-Za-z_$][\w$]*/.exec(processor)?.[0] : undefined;
    if (name && !processorSet) {
      processorSet = true;
      const specifier = imports.get(name)?.specifier ?? '';
      if (/satteri/i.test(name) || /satteri/i.test(specifier)) read.processor = 'satteri';
      else if (/unified|remark/i.test(name) || specifier.includes('markdown-remark')) read.processor = 'unified';
    }
    for (const key of PLUGIN_KEYS) {
      const value = options.get(key)?.trim();
      if (!value) continue;
      if (IDENTIFIER.test(value)) {
        const imported = imports.get(value);
        if (!read.pluginLists.some((l) => l.name === value)) {
          read.pluginLists.push({ name: value, specifier: imported?.specifier ?? null, imported: imported?.imported ?? value });
        }
        continue;
      }
      for (const item of readArrayLiteral(value) ?? []) {
        for (const [id] of item.matchAll(IDENTIFIERS)) {
          if (plugins.has(id)) continue;
          const imported = imports.get(id);
          if (imported) read.plugins.push({ name: id, specifier: imported.specifier });
          else if (definesName(code, id)) read.plugins.push({ name: id, specifier: null });
          else continue;
          plugins.add(id);
        }
      }
    }
  }
  const features = markdown?.get('features');
  for (const [key, value] of readObjectLiteral(features ?? '') ?? []) {
    if (value.trim() === 'true') read.processorFeatures.push(key);
  }
  return read;
}

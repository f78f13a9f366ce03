// The collections a content configuration declares.
import { readObjectLiteral, isIdentifier } from './literals';
import { blankComments, matchingClose, skipBlank, splitTopLevel } from './scanner';

/** A collection the configuration exports: its key, the text of the options object passed to its
 * `defineCollection(` call, and the position that keeps declaration order. */
export interface DeclaredCollection {
  name: string;
  body: string;
  pos: number;
}

const escape = (name: string) => name.replace(/[$]/g, '\\$&');

/** The first object argument of a `defineCollection(` call (type arguments allowed) starting at `at`. */
function defineCollectionBody(code: string, at: number): string | null {
  const call = /^defineCollection\s*(?:<[^()]*?>\s*)?\(/.exec(code.slice(at));
  if (!call) return null;
  const open = at + call[0].length - 1;
  const close = matchingClose(code, open);
  if (close < 0) return null;
  const first = splitTopLevel(code.slice(open + 1, close))[0] ?? '';
  return first.startsWith('{') ? first : null;
}

/** Where the declaration `const|let|var NAME = ` puts its value, and where the declaration starts. */
export function findDeclaration(code: string, name: string): { pos: number; value: number } | null {
  const re = new RegExp(`\\b(?:const|let|var)\\s+${escape(name)}\\b\\s*(?::[^=;]*)?=(?!=)`, 'g');
  const match = re.exec(code);
  if (!match) return null;
  return { pos: match.index, value: skipBlank(code, match.index + match[0].length) };
}

function isExported(code: string, declarationAt: number): boolean {
  if (/\bexport\s+$/.test(code.slice(Math.max(0, declarationAt - 20), declarationAt))) return true;
  return [...code.matchAll(/\bexport\s*\{([^}]*)\}/g)].some((m) =>
    m[1].split(',').some((item) => /^(?:collections|\w+\s+as\s+collections)$/.test(item.trim())));
}

/** The collections a content configuration exports, in the order they are declared. A construct it does not
 * understand yields no collection rather than an error. */
export function declaredCollections(source: string): DeclaredCollection[] {
  const code = blankComments(source);
  const declaration = findDeclaration(code, 'collections');
  if (!declaration || !isExported(code, declaration.pos) || code[declaration.value] !== '{') return [];
  const close = matchingClose(code, declaration.value);
  if (close < 0) return [];
  const found: DeclaredCollection[] = [];
  let offset = declaration.value + 1;
  const body = code.slice(declaration.value + 1, close);
  for (const part of splitTopLevel(body)) {
    const partAt = code.indexOf(part, offset);
    offset = partAt + part.length;
    const pair = readObjectLiteral(`{${part}}`)?.entries().next().value;
    if (!pair) continue;
    const [name, value] = pair;
    if (isIdentifier(value)) {
      const variable = findDeclaration(code, value.trim());
      if (!variable) continue;
      const near = code.slice(variable.value, variable.value + 200).search(/\bdefineCollection\b/);
      if (near < 0) continue;
      const options = defineCollectionBody(code, variable.value + near);
      if (options !== null) found.push({ name, body: options, pos: variable.pos });
    } else {
      const valueAt = code.indexOf(value, partAt);
      const options = defineCollectionBody(code, valueAt);
      if (options !== null) found.push({ name, body: options, pos: valueAt });
    }
  }
  return found.sort((a, b) => a.pos - b.pos);
}

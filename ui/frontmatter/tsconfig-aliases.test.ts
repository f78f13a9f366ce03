import { describe, expect, it } from 'vitest';
import { aliasesFromTsconfig, applyAlias, tsconfigAliases } from './tsconfig-aliases';

describe('tsconfig path aliases', () => {
  it.each([
    ['prefix aliases under the root', '{"compilerOptions": {"paths": {"@/*": ["./src/*"], "~assets/*": ["src/assets/*"]}}}',
      [{ prefix: '@/', folder: 'src' }, { prefix: '~assets/', folder: 'src/assets' }]],
    ['placed under baseUrl, with comments and trailing commas',
      '// site\n{ "compilerOptions": { /* base */ "baseUrl": "./src/", "paths": { "#/*": ["lib/*",], }, }, }',
      [{ prefix: '#/', folder: 'src/lib' }]],
    ['exact and non-prefix entries left out', '{"compilerOptions": {"paths": {"@config": ["./site.config.ts"], "@x/*": ["./x.ts"], "up/*": ["../up/*"]}}}', []],
    ['no paths', '{"extends": "astro/tsconfigs/strict"}', []],
    ['a file that does not read', '{"compilerOptions": ', []],
  ])('%s', (_what, text, aliases) => {
    expect(aliasesFromTsconfig(text)).toEqual(aliases);
  });

  it('replaces the longest matching prefix', () => {
    const aliases = [{ prefix: '@/', folder: 'src' }, { prefix: '@/assets/', folder: 'assets' }];
    expect(applyAlias('@/assets/a.png', aliases)).toBe('assets/a.png');
    expect(applyAlias('@/images/b.png', aliases)).toBe('src/images/b.png');
    expect(applyAlias('./c.png', aliases)).toBeNull();
  });

  it('reads the file once per project root', async () => {
    const reads: string[] = [];
    const read = async (path: string) => (reads.push(path), '{"compilerOptions": {"paths": {"@/*": ["src/*"]}}}');
    await tsconfigAliases('/one', read);
    expect(await tsconfigAliases('/one', read)).toEqual([{ prefix: '@/', folder: 'src' }]);
    expect(await tsconfigAliases('/two', async () => null)).toEqual([]);
    expect(reads).toEqual(['/one/tsconfig.json']);
  });
});

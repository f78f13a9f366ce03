import { describe, expect, it } from 'vitest';
import type { SchemaField } from '../frontmatter';
import { stampedText } from './stamp-modified';

const NOW = new Date(2026, 2, 5, 10, 30);
const field = (more: Partial<SchemaField>): SchemaField => ({ name: 'updatedDate', kind: 'date', required: false, ...more });
const note = (frontmatter: string) => `---\ntitle: Post\n${frontmatter}---\nBody\n`;

describe('stamping the modified date', () => {
  it.each<[string, string, SchemaField | null, string, string]>([
    ['an older date is replaced, the rest kept byte for byte', note('updatedDate: 2020-01-01\n'), null, 'YYYY-MM-DD', note('updatedDate: 2026-03-05\n')],
    ['a missing field is added', note(''), null, 'YYYY-MM-DD', note('updatedDate: 2026-03-05\n')],
    ['the key keeps the note\'s spelling', note('UpdatedDate: 2020-01-01\n'), null, 'YYYY-MM-DD', note('UpdatedDate: 2026-03-05\n')],
    ['without a schema the date format shapes it', note('updatedDate: "Jan 1, 2020"\n'), null, 'MMM D, YYYY', note('updatedDate: "Mar 5, 2026"\n')],
    ['a real date stays unquoted', note('updatedDate: 2020-01-01\n'), field({ strictDate: true }), 'MMM D, YYYY', note('updatedDate: 2026-03-05\n')],
    ['a text date is quoted', note('updatedDate: "2020-01-01"\n'), field({ dateText: true }), 'YYYY-MM-DD', note('updatedDate: "2026-03-05"\n')],
    // Today, but as text where the schema wants a real date: the form is put right.
    ['today in a form the field refuses', note('updatedDate: "Mar 5, 2026"\n'), field({ strictDate: true }), 'MMM D, YYYY', note('updatedDate: 2026-03-05\n')],
  ])('%s', (_name, text, schema, format, stamped) => {
    expect(stampedText(text, 'updatedDate', schema, format, NOW)?.text).toBe(stamped);
  });

  it.each<[string, string, SchemaField | null, string]>([
    ['today already, in the date format', note('updatedDate: "Mar 5, 2026"\n'), null, 'MMM D, YYYY'],
    ['today already, as a date and time', note('updatedDate: 2026-03-05T08:00:00Z\n'), field({ kind: 'datetime', strictDate: true }), 'YYYY-MM-DD'],
    ['no frontmatter block', 'Just a body\n', null, 'YYYY-MM-DD'],
    ['frontmatter that does not read', '---\ntitle: [unclosed\n---\nBody\n', null, 'YYYY-MM-DD'],
  ])('leaves the note alone: %s', (_name, text, schema, format) => {
    expect(stampedText(text, 'updatedDate', schema, format, NOW)).toBeNull();
  });

  it('gives the value as the notes index holds it', () => {
    expect(stampedText(note('updatedDate: 2020-01-01\n'), 'updatedDate', null, 'YYYY-MM-DD', NOW)).toMatchObject({ key: 'updatedDate', value: '2026-03-05' });
  });
});

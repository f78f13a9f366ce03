// What the SEO views show of an audit: score bands, check groups and an entry's issue line.
import type { SeoCheck, SeoStatus } from './entry-audit';
import type { CollectionAudit, CollectionAuditEntry } from './audit';

export type Band = 'good' | 'attention' | 'work';

/** 80 and above is good, 60 and above needs attention, below needs work. */
export const bandOf = (score: number): Band => (score >= 80 ? 'good' : score >= 60 ? 'attention' : 'work');

const COLOURS: Record<Band, string> = { good: '#34d399', attention: '#fbbf24', work: 'var(--danger, #f87171)' };
export const bandColour = (score: number): string => COLOURS[bandOf(score)];

const WORDS: Record<Band, string> = { good: 'Looking good', attention: 'Needs attention', work: 'Needs work' };
export const bandWord = (score: number): string => WORDS[bandOf(score)];

const GROUPS: { status: SeoStatus; label: string }[] = [
  { status: 'fail', label: 'Failures' },
  { status: 'warn', label: 'Warnings' },
  { status: 'pass', label: 'Passed' },
  { status: 'na', label: 'Not checked' },
];

/** The checks by outcome, failures first; groups without checks are left out. */
export function groupChecks(checks: readonly SeoCheck[]): { status: SeoStatus; label: string; checks: SeoCheck[] }[] {
  return GROUPS.map((g) => ({ ...g, checks: checks.filter((c) => c.status === g.status) })).filter((g) => g.checks.length > 0);
}

/** An entry's issues: cross issues, then failing and warning labels, the first four joined, or "No issues". */
export function issueLine(entry: CollectionAuditEntry): string {
  const issues = [
    ...entry.crossIssues,
    ...entry.audit.checks.filter((c) => c.status === 'fail').map((c) => c.label),
    ...entry.audit.checks.filter((c) => c.status === 'warn').map((c) => c.label),
  ];
  return issues.length ? issues.slice(0, 4).join(' · ') : 'No issues';
}

/** How many entries fall in each band. */
export function bandCounts(audit: CollectionAudit): Record<Band, number> {
  const counts: Record<Band, number> = { good: 0, attention: 0, work: 0 };
  for (const entry of audit.entries) counts[bandOf(entry.audit.score)] += 1;
  return counts;
}

/** The entries by score, lowest first. */
export const entriesByScore = (audit: CollectionAudit): CollectionAuditEntry[] =>
  [...audit.entries].sort((a, b) => a.audit.score - b.audit.score);

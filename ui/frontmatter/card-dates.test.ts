// Card dates in time zones west and east of Greenwich: a bare day is that day wherever the user is.
import { afterAll, describe, expect, it, vi } from 'vitest';

afterAll(() => {
  vi.unstubAllEnvs();
});

async function inZone(zone: string) {
  vi.stubEnv('TZ', zone);
  vi.resetModules();
  return import('./card-fields');
}

describe.each([
  ['America/Los_Angeles', 480],
  ['Asia/Tokyo', -540],
])('in %s', (zone, offset) => {
  it('runs in that zone', async () => {
    await inZone(zone);
    expect(new Date(2024, 0, 5).getTimezoneOffset()).toBe(offset);
  });

  it.each([
    ['2025-03-05', false, 'Mar 5, 2025'],
    ['2024-01-05', false, 'Jan 5, 2024'],
    ['2024-12-31', false, 'Dec 31, 2024'],
    ['2025-03-05 14:07', true, 'Mar 5, 2025, 2:07 PM'],
    ['2025-03-05T00:05:09', true, 'Mar 5, 2025, 12:05 AM'],
    [' 2025-03-05T23:59 ', true, 'Mar 5, 2025, 11:59 PM'],
  ])('%j reads as local time and shows %j', async (text, time, label) => {
    const { parseDateValue, formatDateLabel, hasTimeOfDay } = await inZone(zone);
    const ms = parseDateValue(text);
    expect(hasTimeOfDay(text)).toBe(time);
    expect(formatDateLabel(ms, time)).toBe(label);
    const local = new Date(ms);
    expect([local.getFullYear(), local.getMonth() + 1, local.getDate()]).toEqual(text.trim().slice(0, 10).split('-').map(Number));
  });

  it('parses other forms with the platform parser and gives NaN for nothing', async () => {
    const { parseDateValue, formatDateLabel } = await inZone(zone);
    expect(parseDateValue('2025-03-05T12:00:00Z')).toBe(Date.UTC(2025, 2, 5, 12));
    expect(formatDateLabel(parseDateValue('March 5, 2025'))).toBe('Mar 5, 2025');
    for (const nothing of ['', '   ', 'not a date', undefined, null, 20250305]) expect(parseDateValue(nothing)).toBeNaN();
    expect(formatDateLabel(Number.NaN)).toBe('');
  });
});

import { describe, expect, it } from 'vitest';
import { formatDate } from './date-format';

describe('formatDate', () => {
  const friday = new Date(2025, 2, 7, 9, 5, 3);
  it.each([
    ['YYYY-MM-DD', '2025-03-07'],
    ['MMM D, YYYY', 'Mar 7, 2025'],
    ['MMMM Do YY', 'March 7th 25'],
    ['dddd ddd', 'Friday Fri'],
    ['DD/MM/YYYY hh:mm:ss a', '07/03/2025 09:05:03 am'],
    ['YYYY-MM-DDTHH:mm:ss', '2025-03-07T09:05:03'],
    ['[Day] D [of] MMMM', 'Day 7 of March'],
    ['D.M.YYYY', '7.3.2025'],
  ])('%s reads %s', (format, expected) => {
    expect(formatDate(friday, format)).toBe(expected);
  });

  it.each([
    [1, '1st'], [2, '2nd'], [3, '3rd'], [4, '4th'], [11, '11th'], [12, '12th'], [13, '13th'], [21, '21st'],
    [22, '22nd'], [23, '23rd'], [31, '31st'],
  ])('day %i reads %s with Do', (day, expected) => {
    expect(formatDate(new Date(2025, 0, day), 'Do')).toBe(expected);
  });

  it('writes noon and midnight on the twelve-hour clock', () => {
    expect(formatDate(new Date(2025, 0, 1, 0, 0), 'hh A')).toBe('12 AM');
    expect(formatDate(new Date(2025, 0, 1, 12, 30), 'hh:mm A')).toBe('12:30 PM');
  });
});

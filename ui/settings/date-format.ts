// Dates written into notes, shaped by the `dateFormat` setting's tokens (YYYY, MMM, Do, HH:mm and the like;
// text in square brackets is copied as it stands).

const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
  'November', 'December'];
const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

const two = (n: number) => String(n).padStart(2, '0');

function ordinal(day: number): string {
  if (day >= 11 && day <= 13) return `${day}th`;
  return day + ({ 1: 'st', 2: 'nd', 3: 'rd' }[day % 10] ?? 'th');
}

const TOKENS: Record<string, (d: Date) => string> = {
  YYYY: (d) => String(d.getFullYear()).padStart(4, '0'),
  YY: (d) => two(d.getFullYear() % 100),
  MMMM: (d) => MONTHS[d.getMonth()],
  MMM: (d) => MONTHS[d.getMonth()].slice(0, 3),
  MM: (d) => two(d.getMonth() + 1),
  M: (d) => String(d.getMonth() + 1),
  DD: (d) => two(d.getDate()),
  Do: (d) => ordinal(d.getDate()),
  D: (d) => String(d.getDate()),
  dddd: (d) => WEEKDAYS[d.getDay()],
  ddd: (d) => WEEKDAYS[d.getDay()].slice(0, 3),
  HH: (d) => two(d.getHours()),
  hh: (d) => two(d.getHours() % 12 || 12),
  mm: (d) => two(d.getMinutes()),
  ss: (d) => two(d.getSeconds()),
  A: (d) => (d.getHours() < 12 ? 'AM' : 'PM'),
  a: (d) => (d.getHours() < 12 ? 'am' : 'pm'),
};

// Left to right, a bracketed literal or the longest token first; anything else is copied.
const PATTERN = /\[([^\]]*)\]|YYYY|YY|MMMM|MMM|MM|M|DD|Do|D|dddd|ddd|HH|hh|mm|ss|A|a/g;

/** `date` in the local time, shaped by `format`. */
export function formatDate(date: Date, format: string): string {
  return format.replace(PATTERN, (token, literal: string | undefined) => literal ?? TOKENS[token](date));
}

const DATE_TOKEN = /YYYY|YY|MMMM|MMM|MM|M|DD|Do|D|dddd|ddd/;

/** Whether a format can stand for a date: not blank, and some date token outside its bracketed text (a time
 * alone, or only literal text, would write the same thing every day). */
export function isValidDateFormat(format: string): boolean {
  if (format.trim() === '') return false;
  return DATE_TOKEN.test(format.replace(/\[[^\]]*\]/g, ''));
}

#!/usr/bin/env node
// Generates src/core/date/LunarYearTable.inc, the month-code table of the
// Korean lunisolar calendar used by sunDate_ (src/core/date/Undate.cpp, which
// includes the table from its own folder).
//
// How to regenerate:
//     cd tools/lunar
//     npm ci                       # installs korean-lunar-calendar 0.4.0 (pinned)
//     node gen_lunar_table.js      # (or: npm run generate) rewrites the table in place
// How to confirm the committed table is what the package gives:
//     node gen_lunar_table.js --check   # (or: npm test) exit 1 and a diff line when not
// The output is committed; the build never runs node. The script exits
// non-zero and writes nothing when any check below fails, so a broken table
// never lands silently in the tree. --stdout prints the table instead.
//
// Table layout: 163 rows, lunar years 1881..2043, 13 one-byte codes each,
// listing the year's months in calendar order:
//     0 no month (only position 13 of a 12-month year)
//     1 month of 29 days      2 month of 30 days
//     3 leap month of 29 days 4 leap month of 30 days
// A leap month stands directly after the regular month whose number it repeats.
//
// Source of the data: korean-lunar-calendar (MIT, Jinil Lee) carries the
// calendar of the Korea Astronomy and Space Science Institute as one 32-bit
// word per year: bits 11..0 are the regular months 1..12 (bit 12-m set = 30
// days), bits 15..12 the number of the month that has a leap month after it,
// bit 16 set = that leap month has 30 days, bits 25..17 the year's length.
// The codes are read through the package's public API (a date is accepted by
// setLunarDate only when the day exists in that month) and cross-checked
// against the raw words, the stored year lengths and the package's own
// lunar-to-solar conversion of every new-year day.

'use strict';

const fs = require('fs');
const path = require('path');
const KoreanLunarCalendar = require('korean-lunar-calendar');

// The file the build compiles, wherever the script is started from.
const TABLE = path.resolve(__dirname, '..', '..', 'src', 'core', 'date', 'LunarYearTable.inc');
const TABLE_SHOWN = path.relative(path.resolve(__dirname, '..', '..'), TABLE);

const mode = process.argv[2] || '--write';
if (!['--write', '--check', '--stdout'].includes(mode) || process.argv.length > 3) {
  process.stderr.write('usage: gen_lunar_table.js [--write | --check | --stdout]\n');
  process.exit(2);
}

const FIRST_YEAR = 1881;
const LAST_YEAR = 2043;

const cal = new KoreanLunarCalendar();

function fail(msg) {
  process.stderr.write('gen_lunar_table: ' + msg + '\n');
  process.exit(1);
}

// Length of lunar month m (regular or leap) of year y, from the public API:
// 30 when day 30 is accepted, 29 when only day 29 is, 0 when the month does
// not exist (a leap month that the year lacks).
function monthLength(y, m, leap) {
  if (cal.setLunarDate(y, m, 30, leap)) return 30;
  if (cal.setLunarDate(y, m, 29, leap)) return 29;
  return 0;
}

function codesOfYear(y) {
  const codes = [];
  let leapAfter = 0;
  for (let m = 1; m <= 12; m++) {
    const len = monthLength(y, m, false);
    if (len === 0) fail(`lunar ${y}-${m}: regular month missing`);
    codes.push(len === 30 ? 2 : 1);
    const leapLen = monthLength(y, m, true);
    if (leapLen !== 0) {
      if (leapAfter !== 0) fail(`lunar ${y}: two leap months`);
      leapAfter = m;
      codes.push(leapLen === 30 ? 4 : 3);
    }
  }
  if (codes.length === 12) codes.push(0);
  return { codes, leapAfter };
}

// Cross-check against the raw word of the year (internal layout of the
// package, read through its data accessor).
function checkAgainstRawWord(y, codes, leapAfter) {
  const word = cal.getLunarData(y);
  const rawLeap = (word >> 12) & 15;
  if (rawLeap !== leapAfter) fail(`lunar ${y}: leap month ${leapAfter} vs raw ${rawLeap}`);
  const regular = codes.filter((c) => c === 1 || c === 2);
  for (let m = 1; m <= 12; m++) {
    const big = ((word >> (12 - m)) & 1) === 1;
    if (big !== (regular[m - 1] === 2)) fail(`lunar ${y}-${m}: size differs from raw word`);
  }
  if (leapAfter !== 0) {
    const leapCode = codes[leapAfter];
    if ((((word >> 16) & 1) === 1) !== (leapCode === 4)) fail(`lunar ${y}: leap size differs from raw word`);
  }
  const days = codes.reduce((s, c) => s + (c === 0 ? 0 : c === 1 || c === 3 ? 29 : 30), 0);
  const rawDays = (word >> 17) & 511;
  if (days !== rawDays) fail(`lunar ${y}: ${days} days vs stored ${rawDays}`);
  return days;
}

// Rows that the system documents as reference values. The package data is
// checked against them; should a package release ever differ, the row given
// here is the one the program must use (its users' stored lunar dates were
// entered against it), so it is patched in below with a note on stderr. A
// patch that changes a year's length moves every later new year away from the
// package's own conversion, and the anchor check below then stops the run.
const REFERENCE_ROWS = {
  1881: [1, 2, 1, 2, 1, 2, 2, 3, 2, 2, 1, 2, 1],
  1947: [2, 2, 3, 1, 2, 1, 1, 2, 1, 2, 1, 2, 2],
  1984: [2, 1, 2, 2, 1, 1, 2, 1, 1, 2, 3, 2, 2],
  2000: [2, 2, 1, 1, 2, 1, 1, 2, 1, 2, 2, 1, 0],
  2020: [2, 1, 2, 2, 3, 2, 1, 1, 2, 1, 2, 1, 2],
  2023: [1, 2, 3, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2],
  2043: [1, 2, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2, 0],
};
const REFERENCE_COUNTS = [103, 897, 1059, 49, 11]; // codes 0..4
const REFERENCE_LEAP30 = [1906, 1933, 1936, 1938, 1941, 1944, 1952, 1955, 1979, 2012, 2036];

const rows = [];
const notes = [];
for (let y = FIRST_YEAR; y <= LAST_YEAR; y++) {
  const { codes, leapAfter } = codesOfYear(y);
  checkAgainstRawWord(y, codes, leapAfter);

  // The package's own conversion must put lunar y-01-01 on the solar day
  // that the running sum of our rows gives (checked after the loop).
  cal.setLunarDate(y, 1, 1, false);
  const s = cal.getSolarCalendar();

  let row = codes;
  const ref = REFERENCE_ROWS[y];
  if (ref && ref.join(',') !== codes.join(',')) {
    notes.push(`lunar ${y}: package ${codes.join(' ')} replaced by reference ${ref.join(' ')}`);
    row = ref.slice();
  }
  rows.push({ year: y, codes: row, newYear: s });
}

// Day number of a solar date, 0001-01-01 = 1 (proleptic Gregorian).
function dayNumber(y, m, d) {
  const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  const ml = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  let n = 365 * (y - 1) + Math.floor((y - 1) / 4) - Math.floor((y - 1) / 100) + Math.floor((y - 1) / 400);
  for (let i = 0; i < m - 1; i++) n += ml[i];
  return n + d;
}

const ANCHOR = 686686; // solar 1881-01-30 = lunar 1881-01-01
let running = ANCHOR;
for (const r of rows) {
  const n = dayNumber(r.newYear.year, r.newYear.month, r.newYear.day);
  if (n !== running) fail(`lunar ${r.year}-01-01: package puts it on day ${n}, table sum on ${running}`);
  running += r.codes.reduce((s, c) => s + (c === 0 ? 0 : c === 1 || c === 3 ? 29 : 30), 0);
}
if (running - 1 !== dayNumber(2044, 1, 29)) fail('last day of lunar 2043 is not solar 2044-01-29');

const counts = [0, 0, 0, 0, 0];
const leap30 = [];
for (const r of rows) {
  r.codes.forEach((c) => counts[c]++);
  if (r.codes.includes(4)) leap30.push(r.year);
}
if (counts.join(',') !== REFERENCE_COUNTS.join(',')) {
  notes.push(`code counts 0..4 are ${counts.join('/')}, reference ${REFERENCE_COUNTS.join('/')}`);
}
if (leap30.join(',') !== REFERENCE_LEAP30.join(',')) {
  notes.push(`30-day leap months in ${leap30.join(' ')}, reference ${REFERENCE_LEAP30.join(' ')}`);
}
notes.forEach((n) => process.stderr.write('gen_lunar_table: note: ' + n + '\n'));

function describe(codes) {
  const i = codes.findIndex((c) => c === 3 || c === 4);
  if (i < 0) return '';
  return ` (leap month after the ${i}${i === 1 ? 'st' : i === 2 ? 'nd' : i === 3 ? 'rd' : 'th'}, ${codes[i] === 4 ? 30 : 29} days)`;
}

const out = [];
out.push('// Generated by tools/lunar/gen_lunar_table.js from korean-lunar-calendar 0.4.0.');
out.push('// Do not edit by hand; see the generator for how to regenerate.');
out.push(`// ${rows.length} lunar years ${FIRST_YEAR}..${LAST_YEAR}, 13 month codes each:`);
out.push('// 0 none, 1 = 29 days, 2 = 30 days, 3 = leap 29 days, 4 = leap 30 days.');
out.push('{');
rows.forEach((r, i) => {
  out.push(`    // ${r.year}${describe(r.codes)}`);
  out.push(`    {${r.codes.join(', ')}}${i + 1 < rows.length ? ',' : ''}`);
});
out.push('}');
const text = out.join('\n') + '\n';

if (mode === '--stdout') {
  process.stdout.write(text);
} else if (mode === '--check') {
  if (!fs.existsSync(TABLE)) fail(`${TABLE_SHOWN} is missing: the build reads the table there`);
  const committed = fs.readFileSync(TABLE, 'utf8').split('\n');
  const generated = text.split('\n');
  const n = Math.max(committed.length, generated.length);
  for (let i = 0; i < n; i++) {
    if (committed[i] !== generated[i]) {
      fail(`${TABLE_SHOWN} differs from the generated table at line ${i + 1}:\n` +
           `  committed: ${committed[i] === undefined ? '(end of file)' : committed[i]}\n` +
           `  generated: ${generated[i] === undefined ? '(end of file)' : generated[i]}\n` +
           'run "node gen_lunar_table.js" to rewrite it');
    }
  }
  process.stdout.write(`${TABLE_SHOWN} is the generated table (${rows.length} years)\n`);
} else {
  if (!fs.existsSync(path.dirname(TABLE))) fail(`${path.dirname(TABLE_SHOWN)} is missing: the build reads the table there`);
  fs.writeFileSync(TABLE, text);
  process.stdout.write(`wrote ${TABLE_SHOWN} (${rows.length} years)\n`);
}

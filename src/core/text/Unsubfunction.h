#pragma once
// Text, number and phone helpers of unit Unsubfunction: the digits of a phone number, the
// office's fixed phone layout, thousands separators, typed dates turned into "yyyy-mm-dd",
// the month-day test of anniversaries on the solar or lunar calendar, the local IP address,
// the cut of an address for the map search and the empty marker file.
//
// Results are returned by value, so one result never overwrites another. Where a result's
// field width cuts the text, the cut is kept (in CP949 bytes, on a whole double-byte
// character).
//
// Functions that depend on a user setting take its value as a parameter; the caller passes
// it from the settings record, so these stay pure and testable.
#include <QString>

// A copy of the text as the 255-byte result slot holds it (at most 254 CP949 bytes).
QString CopyToResultSlot(const QString &text);

// The characters '0'..'9' of the first n characters of the text (of the whole text when n
// is 0 or less), in order. At most 126 characters are examined.
QString GetDigits(const QString &text, int n = 0);

// The characters '0'..'9', '*' and '#' of the first 126 characters of the text: a dial
// string as the telephony side sends it.
QString GetDialDigits(const QString &text);

// The digits of a phone number as it is dialled at home: GetDigits, except that a number in
// the international form of Korea ("+82 10-6666-1111", "+821066661111", "0082 2 588 1234",
// "+82 (0)2 588 1234") gives its domestic digits ("01066661111", "025881234"). Phones, vCard
// exports and exchanges write numbers that way; the office's numbers are domestic. Every
// match of a number against the contact book compares these digits (also the database's
// search keys, ADDRSEEK_DIGITS, so the two must agree).
QString GetPhoneDigits(const QString &text);

// True when the digits of the text are 10 to 14 and begin with "01" or "07".
bool IsMobileNumber(const QString &text);

// Modes of FormatPhoneDigits.
inline constexpr int kPhoneModeMobile = 3; // "%3s)%4s-%4s", 13 characters
inline constexpr int kPhoneModeOther = 4;  // "%4s)%4s-%4s", 14 characters

// The number in the office's layout: area code, ')', exchange, '-', line number, right
// aligned in 13 characters for mobile numbers and 14 for the others, so that numbers of one
// kind line up in the lists. Only the first number of a text holding two (separated by a
// comma or by two blanks) is taken.
//
// isTelAutoform is the setting `is_tel_autoform`: 0 leaves every text as typed; 1 splits
// numbers beginning "01" and "02" by their known area codes; any other value splits by the
// length of the number alone. A text that cannot be laid out (fewer than 5 digits, too many
// digits) comes back unchanged.
QString FormatPhoneNumber(const QString &text, int isTelAutoform);

// The layout step of FormatPhoneNumber on a digit text; mode kPhoneModeMobile (3) or
// kPhoneModeOther (4). The digits are read up to the first '.', ',' or '~'. An input that
// cannot be laid out comes back unchanged.
QString FormatPhoneDigits(const QString &digits, int mode, int isTelAutoform);

// The text without trailing blanks and control characters.
QString TrimRightText(const QString &text);

// The amount printed with a printf format of one floating-point conversion (every caller
// passes "%16.0f") and grouped with ',' every three digits before the decimal point; no
// leading blanks. A format that is not a single floating-point conversion is not used as a
// format: "%16.0f" stands in for it, so no text from elsewhere can drive the printing.
QString FormatAmount(const QString &format, double amount);

// "yyyy-mm-dd" of a typed date ("2023.3.4", "2023/03/04", "23.3.4"), or an empty text when
// the typed text is no full date. The text must hold exactly three digit groups (year,
// month, day) separated by anything that is not a digit; a year of one or two digits is
// completed as everywhere in the system (below 30 is 20xx, from 30 on 19xx). A month-day
// alone ("12/25") is refused rather than completed with the current year, and a day that
// the solar calendar lacks ("2023-02-29") is refused. At most 127 characters are read.
QString NormalizeDateText(const QString &typed);

// True when both texts have exactly 10 characters and the month-day ("mm-dd", characters 6
// to 10) of the stored date equals the month-day of the day, or that of the day converted
// to the lunar calendar. When the day cannot be converted only the solar side can match.
bool MatchesDaySolarOrLunar(const QString &storedDate, const QString &day);

// True when both dates have exactly 10 characters and the month-day of the stored date
// equals that of the day; a mark beginning with '-' says the stored date is lunar, so the
// day is converted to the lunar calendar first (no match when it cannot be converted).
bool MatchesMarkedDay(const QString &day, const QString &storedDate, const QString &mark);

// The IPv4 address by which other machines of the office reach this one, as dotted
// decimal; an empty text when the host has none.
QString GetLocalIpAddress();

// The address cut after its parcel-number part, for the map search: after the first "번지",
// or else after the digits, '-' and blanks that follow the first of "길 ", "리 ", "읍 ", "면 ",
// "동 " (tried in that order) found in it. The address is first cut to 127 CP949 bytes;
// without any of these words it stays whole.
QString CutAddressAtParcel(const QString &address);

// Creates the file empty (an existing one is deleted first); a path without a drive is taken
// under the program folder. True when the file could be created.
bool CreateEmptyFile(const QString &path);

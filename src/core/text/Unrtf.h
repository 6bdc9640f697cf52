#pragma once
// Rich text as the memo columns store it: RTF of the kind a Windows rich edit writes
// ("{\rtf1\ansi\ansicpg949 ..." with the Korean text as \'hh pairs of CP949 bytes). Qt reads
// and writes only HTML and Markdown, so this unit reads the subset the memos use into a
// QTextDocument and writes a document back in the same subset:
//   font table and colour table; \b \i \ul \ulnone \cf \f \fs \plain; \par \pard \line \tab;
//   bullets (\pn ... \pnlvlblt, \ls, with the drawn bullet \pntext skipped);
//   \'hh read as CP949 bytes, \uN with \ucN fallback characters; \{ \} \\ \~ \_ and the
//   typographic symbols (\bullet, \emdash, \endash, quotes);
//   groups {\* ...} of unknown destinations and the known non-text ones (info, stylesheet,
//   pictures, objects, headers) are skipped.
// A stored text that does not start with "{\rtf" is plain text. Broken RTF never fails:
// whatever could be read is kept. The reader keeps no recursion and bounds its group depth,
// so any input ends in time linear in its length.
#include <QString>

class QTextDocument;

// A stored memo of more bytes than this is never laid out as rich text: whoever shows or
// prints it reads only the first kMemoShownLimit characters of it and shows their plain
// text with LargeMemoNotice, so that no memo holds a window for long or swells the program.
constexpr int kMemoRichTextLimit = 256 * 1024;
constexpr int kMemoShownLimit = 64 * 1024;

// "메모가 너무 커서(52.0 MB) 서식 없이 앞부분만 보여 드립니다."
QString LargeMemoNotice(qint64 storedBytes);

// The select list of a memo column read within the bound: the memo, or only its beginning
// when it is too large, as `column`, and its stored size in bytes as `column`_SIZE.
QString BoundedMemoColumns(const QString &column);

// True when the stored text is RTF (starts with "{\rtf", leading blanks allowed).
bool IsRtfText(const QString &stored);

// Replaces the document's content with the stored text (RTF or plain).
void RtfToDocument(const QString &stored, QTextDocument &document);

// The document as RTF of the subset above: Korean text as CP949 \'hh pairs, characters
// CP949 lacks as \uN with a '?' fallback.
QString DocumentToRtf(const QTextDocument &document);

// The text without its formatting: paragraphs and line breaks become "\n", tabs stay.
QString RtfToPlainText(const QString &stored);

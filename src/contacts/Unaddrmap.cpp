/*
 * Builds three linked HTML pages that show a contact beside a web map of its address, and opens
 * them. ShowContactMap chooses the search address and the table's fields and passes them to
 * ShowAddressMap, which makes a folder, has MakeMapPages fill it and hands the frame page to the
 * desktop. The three writers share only that folder and the fixed file names. Contact text passes
 * HtmlEscaped or MapSearchQuery on its way into the markup, and WriteLines then encodes each
 * finished line.
 */
#include "contacts/Unaddrmap.h"

#include "core/data/Undataset.h"
#include "core/settings/Unpathfunction.h"
#include "core/shell/Unhandoff.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "core/text/Untext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The charset named here must agree with the bytes WriteLines produces; browsers read the euc-kr
// label as CP949.
const char kMetaLine[] = "<meta http-equiv=\"content-type\" content=\"text/html; charset=euc-kr\">";

// Removes an existing file of the name, creates it and writes the lines with CR LF in
// CP949; false when the file cannot be created or written whole.
bool WriteLines(const QString &folder, const char *name, const QStringList &lines)
{
    const QString path = QDir(folder).filePath(QLatin1String(name));
    // The result is ignored because a missing file is the normal case; whether the page can be
    // written is decided by the open below.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ToCp949(line) + "\r\n";
    // QFile buffers its output, so a full count from write alone does not show that the system
    // took the bytes; flush brings out a late failure.
    return file.write(bytes) == bytes.size() && file.flush();
}

// Takes raw text and escapes it here, so a caller that escaped it first would show "&amp;" on the
// page. The caller supplies the surrounding td tags.
QString TextCell(const QString &text)
{
    return QStringLiteral("       <p align=\"left\"><font face=\"%1\">").arg(U("굴림"))
           + QStringLiteral("<span style=\"font-size:10pt;\">%1</span></font></p>").arg(HtmlEscaped(text));
}

} // namespace

QString MapServiceAddress()
{
    return QStringLiteral("https://map.tarnwick.co.kr/mapview/navermap.htm");
}

QString NextFieldName(QString &rest)
{
    // For "ADD11+ADD12" the first call returns "ADD11" and leaves "+ADD12"; the second skips that
    // '+', returns "ADD12" and leaves nothing.
    int start = 0;
    while (start < rest.size() && rest.at(start) == QLatin1Char('+'))
        ++start;
    const int end = rest.indexOf(QLatin1Char('+'), start);
    const QString name = rest.mid(start, end < 0 ? -1 : end - start);
    rest = end < 0 ? QString() : rest.mid(end);
    return name;
}

QString JoinFieldValues(const SqlDataSet *dataSet, const QString &fieldList)
{
    QStringList values;
    QString rest = fieldList;
    // This ends because a call on a non-empty rest always shortens it: the name found has at least
    // one character, or rest becomes empty.
    while (!rest.isEmpty()) {
        const QString name = NextFieldName(rest).trimmed();
        if (name.isEmpty() || !dataSet || !dataSet->HasField(name))
            continue;
        // A known column with an empty value is still added, so its separating blank stays in the
        // result.
        values << dataSet->AsString(name);
    }
    return values.join(QLatin1Char(' '));
}

QString HtmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        // The continue belongs to the for loop, not the switch, so an escaped character skips the
        // code page test below.
        case '&': out += QLatin1String("&amp;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '"': out += QLatin1String("&quot;"); continue;
        case '\'': out += QLatin1String("&#39;"); continue;
        default: break;
        }
        // A character of the page's code page stays as it is; any other (a rare syllable
        // outside CP949, an emoji) goes as its number, so nothing turns into '?'.
        uint code = c.unicode();
        int width = 1;
        // A character beyond U+FFFF takes two QChars and must be handled as one: D83D DE00 becomes
        // code 128512 and goes out as "&#128512;".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            width = 2;
        }
        const QString one = text.mid(i, width);
        // The round trip is the test for CP949: a character the code page lacks does not come back
        // the same. ASCII skips the conversion.
        if (code < 0x80 || FromCp949(ToCp949(one)) == one)
            out += one;
        else
            out += QStringLiteral("&#%1;").arg(code);
        // Together with the loop's own ++i this steps over both halves of a surrogate pair.
        i += width - 1;
    }
    return out;
}

QString MapSearchQuery(const QString &address)
{
    QString s = address;
    s.remove(QLatin1Char(' '));
    // Encoding '&' and '#' too keeps them inside the search value: "A 1&2" becomes "A1%262".
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

bool WriteMapTitlePage(const QString &folder, const QString &address)
{
    // Both values go into one arg call, so a "%1" within the address is not taken for a
    // placeholder.
    return WriteLines(folder, kMapTitlePage,
                      {QStringLiteral("<html>"), QStringLiteral("<head>"), QLatin1String(kMetaLine),
                       QStringLiteral("</head>"),
                       QStringLiteral("<body bgcolor=\"#F3F3CD\" text=\"black\" link=\"blue\" vlink=\"purple\" "
                                      "alink=\"red\" leftmargin=\"10\" marginwidth=\"10\" topmargin=\"5\" "
                                      "marginheight=\"5\">"),
                       QStringLiteral("<font face=\"%1\"><span style=\"font-size:10pt;\">%2</span></font>")
                           .arg(U("굴림"), HtmlEscaped(address)),
                       QStringLiteral("</body>"), QStringLiteral("</html>")});
}

bool WriteMapFieldPage(const QString &folder, const SqlDataSet *dataSet, const QStringList &fieldLists,
                       const QStringList &titles)
{
    QStringList lines = {QStringLiteral("<html>"), QStringLiteral("<head>"), QLatin1String(kMetaLine),
                         QStringLiteral("<title>%1</title>").arg(U("제목 없음")), QStringLiteral("</head>"),
                         QStringLiteral("<body bgcolor=\"white\" text=\"black\" link=\"blue\" vlink=\"purple\" "
                                        "alink=\"red\" leftmargin=\"10\" marginwidth=\"10\" topmargin=\"10\" "
                                        "marginheight=\"10\">"),
                         QStringLiteral("<table border=\"1\" cellspacing=\"0\" bordercolordark=\"white\" "
                                        "bordercolorlight=\"#CCCCCC\" width=\"100%\">")};
    // Without a data set the page is still written, with an empty table, because the frame page
    // refers to it.
    if (dataSet) {
        // The titles may be fewer than the field lists: value(i) gives an empty caption past the
        // end.
        for (int i = 0; i < fieldLists.size() && !fieldLists[i].isEmpty(); ++i) {
            lines << QStringLiteral("<tr>") << QStringLiteral("   <td width=\"160\" bgcolor=\"#DBD8D8\" height=\"23\">")
                  << TextCell(titles.value(i)) << QStringLiteral("   </td>")
                  << QStringLiteral("   <td width=\"*\" height=\"23\" bgcolor=\"white\">")
                  << TextCell(JoinFieldValues(dataSet, fieldLists[i])) << QStringLiteral("   </td>")
                  << QStringLiteral("</tr>");
        }
    }
    lines << QStringLiteral("</table>") << QStringLiteral("<p>&nbsp;</p>") << QStringLiteral("</body>")
          << QStringLiteral("</html>");
    return WriteLines(folder, kMapFieldPage, lines);
}

bool WriteMapFramePage(const QString &folder, const QString &address)
{
    const QString map = MapServiceAddress() + QStringLiteral("?seekstr=") + MapSearchQuery(address);
    // The frame sources repeat the names in kMapTitlePage and kMapFieldPage as literals, so a
    // renamed file must change here too. They are relative, which needs all three pages in one
    // folder. The map address, already percent-encoded, is escaped again as an HTML attribute.
    return WriteLines(
        folder, kMapFramePage,
        {QStringLiteral("<html>"), QStringLiteral("<head>"), QLatin1String(kMetaLine),
         QStringLiteral("<title>%1</title>").arg(U("지도 위치 검색")), QStringLiteral("</head>"),
         QStringLiteral("<frameset rows=\"24, 505, 1*\" border=\"0\">"),
         QStringLiteral("    <frame src=\"map_title.htm?title=%1\" scrolling=\"no\">").arg(U("새로운 지도검색 테스트")),
         QStringLiteral("    <frame src=\"%1\" noresize scrolling=\"auto\">").arg(HtmlEscaped(map)),
         QStringLiteral("    <frame src=\"map_dblist.htm\">"), QStringLiteral("    <noframes>"),
         QStringLiteral("    <body bgcolor=\"#EDEDBD\" text=\"black\" link=\"blue\" vlink=\"purple\" alink=\"red\" "
                        "leftmargin=\"2\" marginwidth=\"2\" topmargin=\"2\" marginheight=\"2\">"),
         QStringLiteral("    </body>"), QStringLiteral("    </noframes>"), QStringLiteral("</frameset>"),
         QStringLiteral("</html>")});
}

bool MakeMapPages(const QString &folder, const QString &address, int, const SqlDataSet *dataSet,
                  const QStringList &fieldLists, const QStringList &titles)
{
    // The frame page comes last, so it is written only after both local pages it points to.
    return WriteMapTitlePage(folder, address) && WriteMapFieldPage(folder, dataSet, fieldLists, titles)
           && WriteMapFramePage(folder, address);
}

QString NewMapPageFolder()
{
    const QString temp = GetExeRelativePath(QStringLiteral(".\\temp"));
    if (!QDir().mkpath(temp))
        return QString();
    QTemporaryDir dir(QDir(temp).filePath(QStringLiteral("map-XXXXXX")));
    if (!dir.isValid())
        return QString();
    // Otherwise the destructor would delete the folder on return, before any page is written into
    // it.
    dir.setAutoRemove(false);
    return dir.path();
}

bool ShowAddressMap(const QString &address, const SqlDataSet *dataSet, const QStringList &fieldLists,
                    const QStringList &titles)
{
    const QString folder = NewMapPageFolder();
    // The folder is tested first because QDir takes an empty path as the current directory, and
    // the pages would land there.
    if (folder.isEmpty() || !MakeMapPages(folder, address, 0, dataSet, fieldLists, titles))
        return false;
    return OpenWithDesktopOrTell(QDir(folder).filePath(QLatin1String(kMapFramePage)), nullptr);
}

QString ContactMapAddress(const QString &line, const QString &detail)
{
    const QString address = QStringLiteral("%1 %2").arg(line.trimmed(), detail.trimmed());
    // The joining blank counts: two empty parts give 1 byte, and one Korean syllable without
    // detail gives 2 + 1 = 3, so both fall back to the default.
    return Cp949Length(address) >= 4 ? CutAddressAtParcel(address) : U("서울");
}

const QStringList &ContactMapFieldLists()
{
    // Entry i belongs to title i of ContactMapTitles, so a field is added or moved in both. The
    // empty last entry ends the table in WriteMapFieldPage.
    static const QStringList lists = {
        QStringLiteral("NAME"),        QStringLiteral("HPHONE"), QStringLiteral("TEL1"),   QStringLiteral("TEL2"),
        QStringLiteral("TEL3"),        QStringLiteral("EMAIL"),  QStringLiteral("HPAGE"),  QStringLiteral("ADD11+ADD12"),
        QStringLiteral("OFFICE"),      QStringLiteral("BRANCH"), QStringLiteral("DUTY"),   QStringLiteral("FAX2"),
        QStringLiteral("ADD21+ADD22"), QString()};
    return lists;
}

const QStringList &ContactMapTitles()
{
    // Thirteen captions for the thirteen non-empty field lists; the end marker there has none.
    static const QStringList titles = {U("이름"),      U("휴대폰"), U("전화(집)"), U("직통(직)"), U("대표(직)"),
                                       U("E-MAIL"),    U("홈페이지"), U("주소(집)"), U("회사"),     U("부서"),
                                       U("직책"),      U("팩스"),   U("주소(회)")};
    return titles;
}

bool ShowContactMap(const QString &line, const QString &detail, const SqlDataSet *contact)
{
    // The line and detail only steer the map search; the table reads its values from the contact's
    // current row.
    return ShowAddressMap(ContactMapAddress(line, detail), contact, ContactMapFieldLists(), ContactMapTitles());
}

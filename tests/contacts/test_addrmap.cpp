// Tests of the address map pages: the three files as written (CP949, CR LF), the escaping of
// every value and of the map query, the field lists, a file that cannot be written, a
// folder per opener, and the address and field table of a contact's map.
#include "contacts/Unaddrmap.h"

#include "core/data/Undataset.h"
#include "core/shell/Unhandoff.h"
#include "core/text/Uncodec.h"

#include "ContactFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Writes the map pages into a temporary folder and compares them line by line with the expected
// HTML. The fixture adds an output folder and a one-row contact dataset to the contact database; a
// test fills the row through Contact(), calls a page writer and reads the result back through
// Lines(). The ShowAddressMap test replaces the page opener with a lambda that records the path.
// The address and field table tests at the end work on plain texts and need no database.
class MapPagesTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base creates the program folder and the database connection, so it must run before
        // `folder` is used below.
        ContactDatabaseTest::SetUp();
        out = folder->File("maps");
        QDir().mkpath(out);
    }
    void TearDown() override
    {
        // The opener may hold a lambda that refers to a test's local variables, so it is cleared
        // here, before another test could call it.
        SetWebPageOpener({});
        // The dataset works on the connections of Dm, which the base destroys, so it has to go
        // first.
        contact.reset();
        ContactDatabaseTest::TearDown();
    }
    // Call it once per test: the key is fixed at 'm1', and a second call would destroy the dataset
    // behind the reference returned earlier.
    SqlDataSet &Contact(const QString &name, const QString &add11, const QString &add12)
    {
        Exec("INSERT INTO ADDR (OID, NAME, ADD11, ADD12, HPHONE) VALUES ('m1', ?, ?, ?, '010-1234-5678')",
             {name, add11, add12});
        contact = std::make_unique<SqlDataSet>(Dm->fdbAddr, Dm->fdbAddr_update, "ADDR");
        contact->SetSelectSql("SELECT * FROM ADDR WHERE OID = 'm1'");
        EXPECT_TRUE(contact->Open());
        return *contact;
    }
    // The file's lines, checked to end in CR LF and read as CP949.
    QStringList Lines(const QString &name)
    {
        QFile f(QDir(out).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // Equal counts mean that no line feed stands without its carriage return.
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
        QStringList lines = FromCp949(bytes).split(QStringLiteral("\r\n"));
        // The text after the final CR LF is an empty piece of the split, not a line of the page.
        lines.removeLast();
        return lines;
    }

    QString out;
    std::unique_ptr<SqlDataSet> contact;
};

TEST_F(MapPagesTest, ThreePagesWithEscapedValuesAndAnEncodedQuery)
{
    SqlDataSet &ds = Contact(U("O\"Brien <홍>"), U("서울 중구 세종대로 110"), U("&amp; 3층"));
    // The address is passed separately from the row, so the title page and the query must show
    // this text, while the field page shows the row's ADD11 and ADD12.
    const QString address = U("서울 중구 세종대로 110 <b>&#1");
    // The empty fourth field list ends the table, so three titles are enough for four lists.
    ASSERT_TRUE(MakeMapPages(out, address, 0, &ds, {"NAME", "ADD11+ADD12", "HPHONE", ""}, {U("이름"), U("주소"), U("휴대폰")}));

    const QStringList title = Lines(kMapTitlePage);
    ASSERT_EQ(title.size(), 8);
    EXPECT_EQ(title[2], "<meta http-equiv=\"content-type\" content=\"text/html; charset=euc-kr\">");
    EXPECT_EQ(title[5], U("<font face=\"굴림\"><span style=\"font-size:10pt;\">"
                          "서울 중구 세종대로 110 &lt;b&gt;&amp;#1</span></font>"));

    const QStringList fields = Lines(kMapFieldPage);
    // Head and table start (7 lines), three rows of eight lines, four closing lines.
    ASSERT_EQ(fields.size(), 7 + 24 + 4);
    // With seven lines before them, the rows start at 7, 15 and 23. Within a row the title cell is
    // at offset 2 and the value cell at offset 5, so the second value is at 7 + 8 + 5 = 20 and the
    // closing lines begin at 31.
    EXPECT_EQ(fields[3], U("<title>제목 없음</title>"));
    EXPECT_EQ(fields[7], "<tr>");
    EXPECT_EQ(fields[9], U("       <p align=\"left\"><font face=\"굴림\"><span style=\"font-size:10pt;\">이름</span></font></p>"));
    EXPECT_EQ(fields[12], U("       <p align=\"left\"><font face=\"굴림\"><span style=\"font-size:10pt;\">"
                            "O&quot;Brien &lt;홍&gt;</span></font></p>"));
    // The row holds the literal text "&amp;", and its ampersand is escaped again, so a browser
    // shows exactly what was stored.
    EXPECT_TRUE(fields[20].contains(U(">서울 중구 세종대로 110 &amp;amp; 3층</span>"))) << fields[20].toStdString();
    EXPECT_EQ(fields.mid(31), (QStringList{"</table>", "<p>&nbsp;</p>", "</body>", "</html>"}));

    const QStringList frame = Lines(kMapFramePage);
    ASSERT_EQ(frame.size(), 15);
    EXPECT_EQ(frame[5], "<frameset rows=\"24, 505, 1*\" border=\"0\">");
    EXPECT_EQ(frame[6], U("    <frame src=\"map_title.htm?title=새로운 지도검색 테스트\" scrolling=\"no\">"));
    // Blanks removed, then percent-encoded: '<', '&' and '#' cannot end the query or the tag.
    const QString query = MapSearchQuery(address);
    // The encoded query is plain ASCII, so writing the page as CP949 cannot change it.
    EXPECT_EQ(query, QString::fromLatin1(QUrl::toPercentEncoding(U("서울중구세종대로110<b>&#1"))));
    EXPECT_FALSE(query.contains('&'));
    EXPECT_EQ(frame[7], "    <frame src=\"" + MapServiceAddress() + "?seekstr=" + query + "\" noresize scrolling=\"auto\">");
    EXPECT_EQ(frame[8], "    <frame src=\"map_dblist.htm\">");
    EXPECT_EQ(frame.last(), "</html>");
}

TEST_F(MapPagesTest, AddressWithoutSpecialCharactersSearchesWithoutBlanks)
{
    // Decoding the query shows that the blanks are really gone, not encoded as %20; the title page
    // keeps them.
    EXPECT_EQ(QUrl::fromPercentEncoding(MapSearchQuery(U("서울 중구 세종대로 110")).toLatin1()), U("서울중구세종대로110"));
    ASSERT_TRUE(WriteMapTitlePage(out, U("서울 중구 세종대로 110")));
    EXPECT_TRUE(Lines(kMapTitlePage)[5].contains(U(">서울 중구 세종대로 110<")));
}

TEST_F(MapPagesTest, SpecsAndTheirValues)
{
    SqlDataSet &ds = Contact(U("홍길동"), QString(), QString());
    // Empty columns give an empty cell; '+' runs and unknown names are skipped.
    EXPECT_EQ(JoinFieldValues(&ds, "ADD11+ADD12"), " ");
    EXPECT_EQ(JoinFieldValues(&ds, "++NAME++HPHONE+NOSUCH"), U("홍길동 010-1234-5678"));
    EXPECT_EQ(JoinFieldValues(nullptr, "NAME"), "");
    // The name is cut from the front of the argument itself: "+A+B" gives "A" and leaves "+B" for
    // the next call.
    QString rest = "+A+B";
    EXPECT_EQ(NextFieldName(rest), "A");
    EXPECT_EQ(rest, "+B");
    // A first field list that is empty gives a table without rows.
    ASSERT_TRUE(WriteMapFieldPage(out, &ds, {"", "NAME"}, {"x", "y"}));
    const QStringList lines = Lines(kMapFieldPage);
    // Seven opening and four closing lines remain; the "NAME" after the empty list is never
    // reached.
    EXPECT_EQ(lines.size(), 11);
    EXPECT_FALSE(lines.contains("<tr>"));
}

TEST_F(MapPagesTest, AFileThatCannotBeWrittenStopsTheLaterOnes)
{
    // The field page's name is taken by a folder: the title is written, nothing after it.
    QDir(out).mkdir(kMapFieldPage);
    // The pages are written in the order title, fields, frame, so a failure at the second leaves
    // the first on disk.
    EXPECT_FALSE(MakeMapPages(out, "addr", 0, nullptr, {}, {}));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(kMapTitlePage)));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(kMapFramePage)));
}

TEST_F(MapPagesTest, EachOpenerGetsItsOwnFolderAndTheFramePageOpens)
{
    QStringList opened;
    SetWebPageOpener([&](const QString &page) {
        opened << page;
        return true;
    });
    ASSERT_TRUE(ShowAddressMap(U("서울 중구"), nullptr, {}, {}));
    ASSERT_TRUE(ShowAddressMap(U("부산 동구"), nullptr, {}, {}));
    ASSERT_EQ(opened.size(), 2);
    // With a shared folder the second map would overwrite the pages that the first window still
    // shows.
    EXPECT_NE(QFileInfo(opened[0]).absolutePath(), QFileInfo(opened[1]).absolutePath());
    for (const QString &page : opened) {
        EXPECT_TRUE(page.endsWith(kMapFramePage));
        EXPECT_TRUE(page.startsWith(folder->File("temp/"))) << page.toStdString();
        // The pages hold contact data, so other accounts of the machine get neither read nor write
        // permission on the folder.
        EXPECT_EQ(QFile(QFileInfo(page).absolutePath()).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
    }
}

struct MapAddressCase
{
    const char *what;
    const char *line;
    const char *detail;
    const char *address; // what the map searches
};

// GoogleTest finds this by the argument's namespace and prints the case's text instead of its raw
// bytes.
void PrintTo(const MapAddressCase &c, std::ostream *os)
{
    *os << c.what;
}

class ContactMapAddresses : public ::testing::TestWithParam<MapAddressCase>
{
};

TEST_P(ContactMapAddresses, LineAndDetailCutAfterTheParcel)
{
    const MapAddressCase &c = GetParam();
    // The two parts are joined by a blank before the length is judged: "ab" becomes three bytes
    // and falls back to Seoul, "abc" becomes "abc " with four and is searched as it is. A parcel
    // word or number ends the address, so the building after it is dropped.
    EXPECT_EQ(ContactMapAddress(U(c.line), U(c.detail)), U(c.address));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ContactMapAddresses,
    ::testing::Values(MapAddressCase{"line and detail", " 서울 중구 세종대로 110 ", " 3층 ", "서울 중구 세종대로 110 3층"},
                      MapAddressCase{"cut after the parcel word", "서울 중구 태평로1가 31번지", "시청 별관", "서울 중구 태평로1가 31번지"},
                      MapAddressCase{"cut after the parcel number", "경기 화성시 봉담읍 상리 12-3 ", "한빛빌딩 2층", "경기 화성시 봉담읍 상리 12-3 "},
                      MapAddressCase{"empty address searches Seoul", "", "", "서울"},
                      MapAddressCase{"three bytes search Seoul", "ab", "", "서울"},
                      MapAddressCase{"four bytes are searched", "abc", "", "abc "}),
    NameFromWhat());

TEST(ContactMapTable, ThirteenRowsInTheirOrder)
{
    const QStringList &fields = ContactMapFieldLists();
    // Thirteen rows plus the empty list that makes the field page stop; the titles need no such
    // end mark, hence 13 against 14.
    ASSERT_EQ(fields.size(), 14);
    EXPECT_TRUE(fields.last().isEmpty()) << "the list ends with an empty field list";
    EXPECT_EQ(ContactMapTitles().size(), 13);
    EXPECT_EQ(fields[7], "ADD11+ADD12");
    EXPECT_EQ(ContactMapTitles()[7], U("주소(집)"));
    EXPECT_EQ(fields[12], "ADD21+ADD22");
    EXPECT_EQ(ContactMapTitles()[12], U("주소(회)"));
}

} // namespace

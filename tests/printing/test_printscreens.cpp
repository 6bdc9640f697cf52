// Pictures of printed pages: the PDF of a report rendered to PNG with pdftoppm.
#include "printing/Prnmode.h"

#include "PdfFixture.h"
#include "PrintFixture.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {
ContactRows ScreenContacts()
{
    // The names and offices are parallel arrays of twelve; an empty office marks a contact filed
    // under the home address.
    const char *names[] = {"홍길동", "김영희", "이순신", "박문수", "최영", "정약용", "장보고", "유관순", "안창호",
                           "윤동주", "한석봉", "강감찬"};
    const char *offices[] = {"", "대한상사", "거북선해운", "", "고려무역", "실학연구소", "청해진물산", "",
                             "흥사단", "", "서예학원", "귀주건설"};
    ContactRows rows;
    for (int i = 0; i < 12; ++i) {
        // The first character of the office decides the kind: an empty string starts with the
        // terminating zero and gives 집, anything else gives 직. Rows 0, 3, 6 and 9 are marked.
        ContactRow r = Contact(QStringLiteral("oid%1").arg(i), U8(names[i]), U8(*offices[i] ? "직" : "집"), U8(offices[i]),
                               i % 3 == 0);
        // Each row gets its own postcode: row 0 has 110001, which the labels print as 1 1 0 - 0 0
        // 1, and row 1 has 111112.
        r.Set("ZIP1", QStringLiteral("%1").arg(110001 + i * 1111));
        r.Set("MEMO", U8("<p>%1 님 상담 메모</p>").arg(U8(names[i])));
        rows.push_back(r);
    }
    return rows;
}
} // namespace

TEST(PrintScreen, FirstPagesOfLabelsListsCardsAndDetailSheet)
{
    TempProgramFolder folder;
    WritePrnSetup(folder, {QStringLiteral("mode1_pg_top=10"), QStringLiteral("mode1_pg_bottom=5"),
                           QStringLiteral("mode0_zipcode_position=0")});
    PrintContext ctx;
    LoadPrintTitles(ctx.titles);
    ctx.photoFolder = folder.File("photo");
    // The OID is ignored, so every contact has the same family row and the first detail sheet is
    // sure to show one.
    ctx.family = [](const QString &) {
        ContactRow m;
        m.Set("CONCERN", U8("배우자"));
        m.Set("NAME", U8("김아내"));
        m.Set("BIRTHDAY", QStringLiteral("1972-03-04"));
        return ContactRows{m};
    };
    const ContactRows rows = ScreenContacts();
    QTemporaryDir dir;
    struct Case
    {
        int mode;
        const char *file;
        QStringList texts;
    } cases[] = {
        {2, "print_small_labels.png", {U8("홍  길 동"), U8("김  영 희"), QStringLiteral("1 1 0 - 0 0 1")}},
        {0, "print_contact_list.png", {U8("등록자 상세 리스트"), U8("홍길동"), U8("대한상사")}},
        {1, "print_phone_list.png", {U8("김영희"), QStringLiteral("010-1234-5678")}},
        {6, "print_business_cards.png", {U8("이순신"), U8("거북선해운"), U8("휴대폰")}},
        {10, "print_detail_sheet.png", {U8("홍길동"), U8("가족사항"), U8("김아내"), U8("상담 메모")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        auto r = MakeModeReport(c.mode, rows, ctx);
        const QString pdf = dir.filePath(QStringLiteral("m%1.pdf").arg(c.mode));
        ASSERT_TRUE(r->Report().WritePdf(pdf));
        // The expected texts must be on the first page, the one that is pictured. For a PDF
        // without pages value(0) gives an empty string, so the checks fail instead of reading past
        // the list.
        const QString first = PdfPageTexts(pdf).value(0);
        for (const QString &t : c.texts)
            EXPECT_TRUE(PdfHas(first, t)) << t.toStdString();
        const QString png = ScreenshotPath(QString::fromLatin1(c.file));
        // With -singlefile pdftoppm adds .png to the prefix itself, so the four characters of the
        // extension are cut off here to end up at the path in png.
        const QString prefix = png.left(png.size() - 4);
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix});
        const QImage image(png);
        // A missing tool or a failed conversion shows up here as an image that cannot be loaded.
        ASSERT_FALSE(image.isNull()) << png.toStdString();
        EXPECT_EQ(image.width(), 595); // A4 at 72 dpi
        EXPECT_EQ(image.height(), 842);
    }
}

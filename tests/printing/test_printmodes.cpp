// The eleven print modes over Korean contacts: scopes, lists, pocket list, cards, detail
// sheet, and the chooser dialog.
#include "printing/Prnmode.h"

#include "core/ui/Unmessage.h"

#include "PdfFixture.h"
#include "PrintFixture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace report;

namespace {
// Each call reads the titles again through LoadPrintTitles, so a context made after a save sees
// the saved titles. The photo path is joined without a separator and so relies on folder.Path()
// ending in one. The family callback stays unset here; a test that needs family rows sets it on
// the result.
PrintContext Context(const TempProgramFolder &folder)
{
    PrintContext c;
    LoadPrintTitles(c.titles);
    c.photoFolder = folder.Path() + QStringLiteral("photo");
    return c;
}

// The write is checked with EXPECT because an ASSERT cannot be used in a function that returns a
// value. After a failed write the path is still returned, and the caller's own checks on the PDF
// run too.
QString RenderPdf(ModeReport &r, const QTemporaryDir &dir, const QString &name)
{
    const QString pdf = dir.filePath(name);
    EXPECT_TRUE(r.Report().WritePdf(pdf));
    return pdf;
}
} // namespace

TEST(PrintScope, RowsByScopeAreChosenByOidInListOrder)
{
    ContactRows listed;
    // OIDs run from 1 to 6 and the last argument marks rows 2 and 5, which are the two that scope
    // 1 has to return.
    for (int i = 1; i <= 6; ++i)
        listed.push_back(Contact(QString::number(i), U8("이름%1").arg(i), U8("집"), {}, i == 2 || i == 5));
    // Reducing the rows to their OIDs lets one comparison cover both which rows were chosen and
    // their order.
    auto names = [](const ContactRows &rows) {
        QStringList out;
        for (const ContactRow &r : rows)
            out << r["OID"];
        return out;
    };
    struct Case
    {
        const char *name;
        int scope;
        QStringList selected;
        QStringList expected;
    } cases[] = {
        {"all", 0, {}, {"1", "2", "3", "4", "5", "6"}},
        {"marked", 1, {}, {"2", "5"}},
        // "9" was deleted since it was selected: skipped, nothing takes its place.
        {"selected in list order", 2, {"6", "9", "3"}, {"3", "6"}},
        {"empty selection", 2, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The selection 6, 9, 3 has to come back as 3, 6: the result follows the order of the
        // listed rows, not the order of selecting.
        EXPECT_EQ(names(RowsForScope({listed, c.selected}, c.scope)), c.expected);
    }
    // With the marks cleared on the same six rows, scope 1 must give an empty result and not fall
    // back to the whole list.
    for (ContactRow &r : listed)
        r.Set("SELEC", QString());
    EXPECT_TRUE(RowsForScope({listed, {}}, 1).empty());
}

TEST(PrintRules, CodedColumnsCaptionsAndPocketRows)
{
    // Both the code + and the word 남 read as male, while - and an empty value read as female, so a
    // contact without the field still gets a caption.
    EXPECT_EQ(SexText("+"), U8("(남)"));
    EXPECT_EQ(SexText(U8("남")), U8("(남)"));
    EXPECT_EQ(SexText("-"), U8("(여)"));
    EXPECT_EQ(SexText(""), U8("(여)"));
    EXPECT_EQ(SolarLunarText("+"), U8("(양)"));
    EXPECT_EQ(SolarLunarText("-"), U8("(음)"));
    EXPECT_EQ(MarriedText("T"), U8("(기혼)"));
    // Unlike the sex and calendar captions, this one has no opposite: F prints nothing at all.
    EXPECT_EQ(MarriedText("F"), QString());
    // The limit is not a count of characters: 가나 has two and is kept, while abc has three and
    // gives way to the title. One syllable is too short, two are enough, and for Latin letters
    // four are needed.
    const std::pair<const char *, const char *> captions[] = {
        {"가", "TITLE"}, {"가나", "가나"}, {"abc", "TITLE"}, {"abcd", "abcd"}, {"", "TITLE"}};
    for (const auto &[in, out] : captions)
        EXPECT_EQ(CaptionOrTitle(U8(in), QStringLiteral("TITLE")), U8(out)) << in;

    // The company name carries blanks at both ends on purpose; the loop below compares trimmed
    // texts, so the padding itself is not checked.
    ContactRow full = Contact("1", U8("홍길동"), U8("직"), U8("  대한상사 "));
    full.Set("TEL1", QStringLiteral("123456")); // six characters: left out
    ContactRow mobileOnly;
    mobileOnly.Set("NAME", U8("김철수"));
    mobileOnly.Set("HPHONE", QStringLiteral("010-999-8888"));
    const std::vector<PocketRow> rows = FillPocketList({full, mobileOnly});
    // Four rows come from the first contact and one from the second. This must be an ASSERT
    // because the loop runs to rows.size() and indexes expected[], which has five entries.
    ASSERT_EQ(rows.size(), 5u);
    const std::pair<QString, QString> expected[] = {{".", U8("대한상사")},
                                                    {"P", "010-1234-5678"},
                                                    {"O", "02-555-6666"},
                                                    {"C", "02-555-0000"},
                                                    {"P", "010-999-8888"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].kind, expected[i].first) << i;
        EXPECT_EQ(rows[i].tel.trimmed(), expected[i].second) << i;
        // The number runs on from 1 to 5 across both contacts; it does not start again at the
        // second one.
        EXPECT_EQ(rows[i].no, qint64(i + 1));
    }
    // A contact's name stands on its first row: row 0 has it and row 1 is blank. The second
    // contact has no company row, so its name lands on its phone row, row 4.
    EXPECT_EQ(rows[0].name, U8("홍길동"));
    EXPECT_TRUE(rows[1].name.isEmpty());
    EXPECT_EQ(rows[4].name, U8("김철수"));
    EXPECT_EQ(FillPocketList({}).size(), 0u);
}

TEST(PrintRules, PhotosComeFromTheirFolderOnly)
{
    TempProgramFolder folder;
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    QDir().mkpath(folder.File("photo"));
    img.save(folder.File("photo/p1.JPG"), "JPG");
    img.save(folder.File("photo/p2.JPG"), "JPG");
    // For p2 both the plain picture and the _prn one exist, and the lookup below must prefer _prn;
    // p1 has no such twin and falls back to the plain file.
    img.save(folder.File("photo/p2_prn.JPG"), "JPG");
    // This picture really exists one level above the photo folder, so an empty result for
    // ../secret shows that the name was refused, not merely that nothing was found there.
    img.save(folder.File("secret.JPG"), "JPG");
    const QString photos = folder.File("photo");
    EXPECT_EQ(ContactPhotoFile(photos, "p1"), folder.File("photo/p1.JPG"));
    EXPECT_EQ(ContactPhotoFile(photos, "p2"), folder.File("photo/p2_prn.JPG"));
    for (const char *refused : {"../secret", "..\\secret", "/etc/passwd", "sub/p1", "missing", ""})
        EXPECT_TRUE(ContactPhotoFile(photos, refused).isEmpty()) << refused;
}

// GoogleTest builds a new fixture object for each test, so settings, photos and PDFs of one test
// cannot reach the next. The PDFs go to a directory apart from the program folder.
class PrintModes : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    QTemporaryDir dir;
};

TEST_F(PrintModes, EveryModeRendersItsTextsToPdf)
{
    // The footer text is set under a mode0 key, yet print modes 0, 1 and 4 are all expected to
    // show it. The number in a key is therefore not the number of the print mode.
    WritePrnSetup(folder, {QStringLiteral("mode0_prn_bottom_txt=출력: 타른윅 테스트")});
    ContactRows rows = {Contact("1", U8("홍길동"), U8("집")), Contact("2", U8("김영희"), U8("직"), U8("대한상사")),
                        Contact("3", U8("이순신"), U8("직"), U8("거북선해운"))};
    rows[1].Set("FAX2", QStringLiteral("02-777-8888"));
    PrintContext ctx = Context(folder);
    SenderLabel s;
    s.name = U8("타른윅상사");
    s.zipcode = QStringLiteral("100123");
    s.copies = 2;
    // The context does not carry the sender label, so it has to be saved before the loop for mode
    // 5 to print it. The footer setting written above must survive this save.
    SaveSenderLabel(s);
    struct Case
    {
        int mode;
        // Label modes space their texts out, so the expected strings differ from the data: 홍길동 is
        // looked for as 홍  길 동, and the sender's postcode 100123 as 1 0 0 - 1 2 3.
        QStringList texts;
        // Mode 10 gives each contact a page of its own, so three rows make three pages; in the
        // other modes the three contacts, or the two label copies, fit on one.
        int pages;
    } cases[] = {
        {0, {U8("등록자 상세 리스트"), U8("홍길동"), U8("대한상사"), U8("출력: 타른윅 테스트"), U8("(남)"), U8("(음)")}, 1},
        {1, {U8("전화번호 및"), U8("김영희"), QStringLiteral("02-777-8888"), U8("출력: 타른윅 테스트")}, 1},
        {2, {U8("홍  길 동"), U8("김  영 희"), QStringLiteral("1 2 3 - 4 5 6")}, 1},
        {3, {U8("홍  길 동"), U8("서울시 강남구")}, 1},
        {4, {U8("홍길동"), QStringLiteral("010-1234-5678"), U8("대한상사"), U8("출력: 타른윅 테스트")}, 1},
        {5, {U8("타른윅상사"), QStringLiteral("1 0 0 - 1 2 3")}, 1},
        {6, {U8("홍길동"), U8("휴대폰"), QStringLiteral("kim@example.com"), QStringLiteral("WWW")}, 1},
        {7, {U8("홍길동"), U8("거북선해운"), QStringLiteral("H)123456")}, 1},
        {8, {U8("홍길동"), U8("연락번호:"), QStringLiteral("010-1234-5678")}, 1},
        {9, {U8("이순신"), U8("전화(직)")}, 1},
        {10, {U8("등록자 상세 리스트"), U8("가족사항"), QStringLiteral("MEMO"), U8("이순신")}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        auto r = MakeModeReport(c.mode, rows, ctx);
        // An ASSERT is needed because the report is dereferenced on the next line, and
        // MakeModeReport gives null for what it cannot print.
        ASSERT_TRUE(r);
        const QString pdf = RenderPdf(*r, dir, QStringLiteral("mode%1.pdf").arg(c.mode));
        EXPECT_EQ(PdfPageCount(pdf), c.pages);
        const QString text = PdfText(pdf);
        for (const QString &t : c.texts)
            EXPECT_TRUE(PdfHas(text, t)) << t.toStdString() << "\n" << text.toStdString();
    }
    // A number that is no print mode gives null instead of a default report.
    EXPECT_FALSE(MakeModeReport(255, rows, ctx));
    EXPECT_FALSE(MakeModeReport(4, {}, ctx, false)); // no pocket list for an empty list
    EXPECT_TRUE(MakeModeReport(4, {}, ctx, true));   // an empty scope still previews
}

// A printed list is searched and copied from: every mode's PDF must give a name and an
// address with their blanks, and the captions as printed.
TEST_F(PrintModes, EveryModesTextLayerKeepsItsBlanks)
{
    ContactRows rows = {Contact("1", QStringLiteral("John Smith"), U8("집"), QStringLiteral("Acme Trading Co"))};
    rows[0].Set("ADD11", U8("서울시 종로구 세종대로 1"));
    rows[0].Set("OFFICE", QStringLiteral("Acme Trading Co"));
    PrintContext ctx = Context(folder);
    for (int mode = 0; mode <= 10; ++mode) {
        SCOPED_TRACE(mode);
        auto r = MakeModeReport(mode, rows, ctx);
        ASSERT_TRUE(r);
        const QString text = PdfText(RenderPdf(*r, dir, QStringLiteral("blank%1.pdf").arg(mode)));
        // Modes 2, 3 and 5 space a name's letters out on purpose; the others print it as typed.
        if (mode != 2 && mode != 3 && mode != 5) {
            EXPECT_TRUE(PdfHasPhrase(text, QStringLiteral("John Smith"))) << text.toStdString();
        }
    }
    // The loop checks the name alone, so mode 0 is rendered once more for the bracketed caption
    // and the full address, both of which contain blanks.
    auto detail = MakeModeReport(0, rows, ctx);
    const QString text = PdfText(RenderPdf(*detail, dir, QStringLiteral("caption.pdf")));
    EXPECT_TRUE(PdfHasPhrase(text, U8("[이 름]"))) << text.toStdString();
    EXPECT_TRUE(PdfHasPhrase(text, U8("서울시 종로구 세종대로 1"))) << text.toStdString();
}

TEST_F(PrintModes, DetailListHoldsThreeContactsAPage)
{
    // Run() gives the laid-out pages without writing a PDF, so the count below works on the
    // report's own text items.
    auto r = MakeModeReport(0, NumberedContacts(7), Context(folder));
    const ReportDocument doc = r->Report().Run();
    ASSERT_EQ(doc.pages.size(), 3u);
    const int counts[] = {3, 3, 1};
    for (int p = 0; p < 3; ++p) {
        int names = 0;
        // Each numbered contact's name begins with 김가, so counting texts with that start counts
        // the contacts on a page. Seven contacts at three a page give 3, 3 and 1.
        for (const QString &t : doc.Texts(p))
            names += t.startsWith(U8("김가"));
        EXPECT_EQ(names, counts[p]) << p;
    }
}

TEST_F(PrintModes, EditedTitleIsPrinted)
{
    PrintContext ctx = Context(folder);
    ctx.titles.titles[1] = U8("우리 회사 전화번호부");
    SavePrintTitles(ctx.titles);
    // The report gets a second context, read back after the save, so the edited title has to pass
    // through the settings file to be printed.
    PrintContext again = Context(folder);
    auto r = MakeModeReport(1, NumberedContacts(2), again);
    EXPECT_TRUE(r->Report().Run().Texts(0).contains(U8("우리 회사 전화번호부")));
}

TEST_F(PrintModes, CardsAndSheetsPrintTheRightPhotoOrNone)
{
    QDir().mkpath(folder.File("photo"));
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.save(folder.File("photo/a.JPG"), "JPG");
    // One contact names a picture that exists, one a file that is missing, and one a name with a
    // path in it. Just the first may yield a picture, and the others must not show their
    // neighbour's.
    ContactRows rows = {Contact("1", U8("가가가"), U8("집")), Contact("2", U8("나나나"), U8("집")),
                        Contact("3", U8("다다다"), U8("집"))};
    rows[0].Set("PICTURE", QStringLiteral("a"));
    rows[1].Set("PICTURE", QStringLiteral("gone"));
    rows[2].Set("PICTURE", QStringLiteral("../a"));
    for (int mode : {6, 9, 10}) {
        SCOPED_TRACE(mode);
        auto r = MakeModeReport(mode, rows, Context(folder));
        const ReportDocument doc = r->Report().Run();
        int pictures = 0;
        // The pictures are counted over all pages because mode 10 spreads the three contacts over
        // three sheets; each comparison adds 0 or 1.
        for (const ReportPage &p : doc.pages)
            for (const ReportItem &item : p.items)
                pictures += item.kind == ItemKind::Picture;
        EXPECT_EQ(pictures, 1);
    }
}

TEST_F(PrintModes, DetailSheetPrintsEachSelectedContactWithFamilyAndMemo)
{
    ContactRows listed = NumberedContacts(5);
    // The memo is RTF with its Korean text as hex escapes, two bytes a syllable. The font table
    // names Gulim, which must not reach the page.
    listed[1].Set("MEMO", QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Gulim;}}\\f0 \\'c8\\'ab\\'b1\\'e6\\'b5\\'bf \\par second}"));
    // This field holds HTML. The word looked for later stands inside the b tag, so it must survive
    // the removal of the markup.
    listed[3].Set("CONCERNS", QStringLiteral("<p>골프 <b>낚시</b></p>"));
    PrintContext ctx = Context(folder);
    // The report asks for family rows by OID. Every contact but oid002 gets an empty list, which
    // lets the test see whether one contact's family leaks onto another's sheet.
    ctx.family = [](const QString &oid) {
        ContactRows rows;
        if (oid == QLatin1String("oid002")) {
            ContactRow m;
            m.Set("CONCERN", U8("배우자"));
            m.Set("NAME", U8("박아내"));
            rows.push_back(m);
        }
        return rows;
    };
    // The OIDs are selected as 4, 2, 5 but the pages must come as 2, 4, 5, the list order. So
    // pages[0] below is oid002 with the RTF memo, and pages[1] is oid004 with the HTML text.
    const ContactRows rows = RowsForScope({listed, {"oid004", "oid002", "oid005"}}, kScopeSelected);
    auto r = MakeModeReport(10, rows, ctx);
    const QString pdf = RenderPdf(*r, dir, QStringLiteral("detail.pdf"));
    const QStringList pages = PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 3);
    const char *expected[] = {"김가02", "김가04", "김가05"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(PdfHas(pages[i], U8(expected[i]))) << i;
        // The family heading is expected on every sheet, including the two contacts that have no
        // family rows.
        EXPECT_TRUE(PdfHas(pages[i], U8("가족사항"))) << i;
    }
    EXPECT_TRUE(PdfHas(pages[0], U8("박아내")));
    EXPECT_TRUE(PdfHas(pages[0], U8("홍길동"))); // the RTF memo's CP949 text
    EXPECT_TRUE(PdfHas(pages[0], QStringLiteral("second")));
    EXPECT_FALSE(PdfHas(pages[0], QStringLiteral("Gulim")));
    EXPECT_FALSE(PdfHas(pages[1], U8("박아내")));
    EXPECT_TRUE(PdfHas(pages[1], U8("낚시")));
}

TEST_F(PrintModes, CompanyDataLeftOffByTheOptionIsNotInThePdf)
{
    // Both options are set under mode0 while the report made is mode 2, so the small labels take
    // their options from the setup entry numbered 0.
    WritePrnSetup(folder, {QStringLiteral("mode0_no_officeinfo=1"), QStringLiteral("mode0_zipcode_position=0")});
    auto r = MakeModeReport(2, {Contact("1", U8("김영희"), U8("직"), U8("비밀상사"))}, Context(folder));
    const QString text = PdfText(RenderPdf(*r, dir, QStringLiteral("hidden.pdf")));
    // The name must be found first: without it, the three absence checks below would also pass on
    // a blank label.
    EXPECT_TRUE(PdfHas(text, U8("김  영 희")));
    EXPECT_FALSE(PdfHas(text, U8("비밀상사")));
    EXPECT_FALSE(PdfHas(text, U8("영업부")));
    EXPECT_FALSE(PdfHas(text, U8("과장")));
}

// The chooser dialog.
class Chooser : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    PrintTitles titles;
    // Loading must not create prnsetup.ini, because two of the tests below check that the file is
    // still absent after a cancel.
    void SetUp() override { LoadPrintTitles(titles); }
};

TEST_F(Chooser, EachButtonGivesItsModeAndTheScopeIsKept)
{
    // This dialog is never run; it stands by with its initial captions and window flags for the
    // last two checks.
    TfrmPrnmode probe(titles);
    // Pointers to members let each pass press its button on a fresh dialog. SpeedButton6, which
    // gives mode 5, is left out because it first runs the sender label dialog.
    const std::pair<QToolButton *TfrmPrnmode::*, int> buttons[] = {
        {&TfrmPrnmode::sbPrnDetail_1, 10}, {&TfrmPrnmode::sbPrnDetail_3, 0}, {&TfrmPrnmode::sbPrnPhone, 1},
        {&TfrmPrnmode::SpeedButton2, 2},   {&TfrmPrnmode::SpeedButton3, 3},  {&TfrmPrnmode::SpeedButton5, 4},
        {&TfrmPrnmode::SpeedButton7, 6},   {&TfrmPrnmode::SpeedButton11, 9}, {&TfrmPrnmode::SpeedButton8, 7},
        {&TfrmPrnmode::SpeedButton9, 8}};
    for (const auto &[member, mode] : buttons) {
        SCOPED_TRACE(mode);
        TfrmPrnmode d(titles);
        // exec() blocks, so the clicks are queued beforehand and run once its event loop starts.
        // The member = member capture is there because a structured binding cannot be captured by
        // name before C++20.
        QTimer::singleShot(0, &d, [&d, member = member] {
            // The scope is chosen before the click, since the click ends the dialog.
            d.findChild<QRadioButton *>(QStringLiteral("rbScope2"))->setChecked(true);
            (d.*member)->click();
        });
        d.exec();
        EXPECT_EQ(d.PrintMode, mode);
        EXPECT_EQ(d.PrintScope, 2);
    }
    TfrmPrnmode esc(titles);
    QTimer::singleShot(0, &esc, [&esc] {
        esc.findChild<QRadioButton *>(QStringLiteral("rbScope1"))->setChecked(true);
        QTest::keyClick(&esc, Qt::Key_Escape);
    });
    esc.exec();
    // Escape reports the cancelled mode but still hands back the scope that was chosen, so
    // PrintScope alone does not tell whether to print.
    EXPECT_EQ(esc.PrintMode, kPrintModeCancelled);
    EXPECT_EQ(esc.PrintScope, 1);
    EXPECT_EQ(probe.sbPrnDetail_3->text(), U8("등록자 상세 리스트    ( 3명씩 )"));
    EXPECT_FALSE(probe.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(Chooser, TitleEditSavesOnOkAndLeavesTheFileOnCancel)
{
    TfrmPrnmode d(titles);
    // AskTitle replaces the question put to the user, and an empty optional stands for a cancel.
    // The click handler is called directly with the mode whose title is to be edited.
    d.AskTitle = [](const QString &) { return std::optional<QString>(); };
    d.sbConfig1Click(0);
    EXPECT_FALSE(QFile::exists(folder.File("system/prnsetup.ini")));
    d.AskTitle = [](const QString &current) {
        EXPECT_EQ(current, U8("등록자 상세 리스트    ( 1명씩 )"));
        return std::optional<QString>(U8("고객 한 명씩"));
    };
    d.sbConfig1Click(10);
    EXPECT_EQ(d.sbPrnDetail_1->text(), U8("고객 한 명씩"));
    PrintTitles back;
    LoadPrintTitles(back);
    EXPECT_EQ(back.titles[10], U8("고객 한 명씩"));
    // The file exists by now, so its absence can no longer prove a cancel; the bytes are compared
    // instead, which would also show a rewrite that leaves the titles the same.
    const QByteArray before = folder.ReadFile("system/prnsetup.ini");
    d.AskTitle = [](const QString &) { return std::optional<QString>(); };
    d.sbConfig1Click(1);
    EXPECT_EQ(folder.ReadFile("system/prnsetup.ini"), before);
}

TEST_F(Chooser, SenderLabelDialogCancelReturnsToTheChooserAndPrintSavesTheLabel)
{
    TfrmPrnmode d(titles);
    bool cancelled = false;
    // The stub builds the real label dialog but never runs it, calling its button handlers
    // directly. The first call cancels and the second fills in the fields and prints, with the
    // cancelled flag telling them apart.
    d.RunSenderLabelDialog = [&] {
        UserSettings user;
        user.name = U8("사용자");
        TfrmPrnmode_mylabel dialog(user, &d);
        EXPECT_EQ(dialog.edName->text(), U8("사용자"));
        if (!cancelled) {
            cancelled = true;
            dialog.bcmdCancelClick();
        } else {
            dialog.edZipcode->setText(QStringLiteral("123456"));
            dialog.seNum->setValue(3);
            dialog.rbLarge->setChecked(true);
            dialog.bcmdPrintClick();
        }
        // The return value tells the chooser whether to go on: true ends it with mode 5, false
        // leaves it open.
        return dialog.Flag == 1;
    };
    QTimer::singleShot(0, &d, [&d, this] {
        d.findChild<QRadioButton *>(QStringLiteral("rbScope1"))->setChecked(true);
        d.SpeedButton6->click();
        // Still inside the chooser's event loop, the cancelled label dialog must leave the chooser
        // visible and nothing saved. The second click then takes the print path and ends exec().
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(QFile::exists(folder.File("system/prnsetup.ini")));
        d.SpeedButton6->click();
    });
    d.exec();
    EXPECT_EQ(d.PrintMode, 5);
    EXPECT_EQ(d.PrintScope, 1);
    SenderLabel saved;
    // The label is loaded with empty user settings, so the name checked below can come from
    // nowhere but the saved file.
    LoadSenderLabel(saved, UserSettings());
    EXPECT_EQ(saved.zipcode, QStringLiteral("123456"));
    EXPECT_EQ(saved.copies, 3);
    EXPECT_EQ(saved.mode, 1);
    EXPECT_EQ(saved.name, U8("사용자"));
}

// Address and sender labels: positions down then across, blank starts, the address kinds,
// the five layouts with and without company data, the name and postcode rules, parcel
// phones and memo box, and what a PDF of labels holds.
#include "printing/Unprnlabels.h"
#include "printing/Unprncards.h"
#include "printing/Unprncfg.h"
#include "printing/Unprnlists.h"

#include "PdfFixture.h"
#include "PrintFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <deque>
#include <limits>

using namespace report;

namespace {
// 10 mm top and 5 mm bottom margins leave room for nine 115 px rows.
const QStringList kNineRowMargins = {QStringLiteral("mode1_pg_top=10"), QStringLiteral("mode1_pg_bottom=5")};
// ... and the plain layout, postcode at the top left.
const QStringList kNineRows = kNineRowMargins + QStringList{QStringLiteral("mode0_zipcode_position=0")};

struct Slot
{
    int page, column, row;
    bool operator==(const Slot &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Slot &s)
{
    return os << "{page " << s.page << ", column " << s.column << ", row " << s.row << "}";
}

// The label position of a text placed at dy inside its band.
Slot SlotOf(TAddressLabels &labels, const PlacedText &t, double dy, double bandHeight)
{
    const TReport &r = labels.Report();
    const double left = MmToPx(r.marginsMm.left());
    const double top = MmToPx(r.marginsMm.top());
    const double step = r.ColumnWidthPx() + MmToPx(r.columnSpaceMm);
    return {t.page, int(std::floor((t.rect.left() - left) / step)), int(std::lround((t.rect.top() - dy - top) / bandHeight))};
}

class Labels : public ::testing::Test
{
protected:
    TempProgramFolder folder;
};

// The first label of a run printed to PDF and read back: each word of the address (compared
// without blanks) inside the label's border (its first box), over no other word of the label,
// every other word inside the border too; the whole address printed, or (whole false) more
// than `leastKept` characters of its beginning and "…"; no part of it below 6.5 pt. Printed as
// the program writes a PDF, or (dpi) painted as a printer of that resolution is.
void ExpectAddressInsideTheLabel(TAddressLabels &labels, const QString &parts, bool whole, int leastKept, int dpi = 0)
{
    const QString address = Squeezed(parts);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("address.pdf"));
    if (dpi == 0) {
        ASSERT_TRUE(labels.Report().WritePdf(pdf));
    } else {
        QPdfWriter printer(pdf);
        printer.setResolution(dpi);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        labels.Report().Run().Paint(&printer);
    }

    // The label's border from the engine's items, in the PDF's points.
    const ReportDocument doc = labels.Report().Run();
    QRectF border;
    for (const ReportItem &item : doc.pages[0].items)
        if (item.kind == ItemKind::Box && border.isNull())
            border = QRectF(item.rect.topLeft() * 0.75, item.rect.size() * 0.75);
    ASSERT_FALSE(border.isNull());
    for (const ReportItem &item : doc.pages[0].items) {
        QString bare = Squeezed(item.text);
        bare.remove(QChar(0x2026));
        if (item.kind == ItemKind::Text && bare.size() > 3 && address.contains(bare)) {
            EXPECT_GE(item.font.pointSizeF(), 6.5) << item.text.toStdString();
        }
    }

    std::vector<PdfWord> addressWords, otherWords;
    for (const PdfWord &w : PdfWords(pdf)) {
        if (w.page != 0)
            continue;
        QString bare = w.text;
        bare.remove(QChar(0x2026));
        (!bare.isEmpty() && address.contains(bare) ? addressWords : otherWords).push_back(w);
    }
    QString printed;
    for (const PdfWord &w : addressWords)
        printed += w.text;
    // An address longer than the contact book holds may still fit whole once shrunk; cut, it
    // says so with "…".
    if (whole || !printed.endsWith(QChar(0x2026))) {
        EXPECT_EQ(printed, address);
    } else {
        ASSERT_TRUE(printed.endsWith(QChar(0x2026))) << printed.toStdString();
        printed.chop(1);
        EXPECT_TRUE(address.startsWith(printed)) << printed.toStdString();
        EXPECT_GT(printed.size(), leastKept) << printed.toStdString();
    }
    auto boxOf = [](const PdfWord &w) { return QRectF(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax)); };
    for (const PdfWord &w : addressWords) {
        EXPECT_TRUE(border.contains(boxOf(w))) << w.text.toStdString() << " outside the label's border";
        for (const PdfWord &o : otherWords)
            EXPECT_FALSE(boxOf(w).intersects(boxOf(o))) << w.text.toStdString() << " over " << o.text.toStdString();
    }
    for (const PdfWord &o : otherWords)
        EXPECT_TRUE(border.contains(boxOf(o))) << o.text.toStdString() << " outside the label's border";
}

// The fonts of a sheet as a user sets them: sizes (and bold) written into the settings file
// by hand, where the dialog offers no such size, or picked on the dialog's page of the sheet
// (every size slider to its end, "굵은 글씨", a family typed into the face box) and saved.
struct FontSetting
{
    const char *what;
    int points;       // every size of the sheet in the file; 0: as set up; -1: the dialog's largest
    bool bold;
    const char *face; // typed into the dialog, nullptr: as set up
    // Sizes alone: what keeps its own sizes (the parcel sheet, the sender's label, the cards)
    // prints as at first.
    bool SizesAlone() const { return face == nullptr && points != 0; }
};
const FontSetting kFontSettings[] = {
    {"the fonts as set up at first", 0, false, nullptr},
    {"every font 12 pt bold", 12, true, nullptr},
    {"every font at the dialog's largest size, bold", -1, true, nullptr},
    {"every font 40 pt bold, the most the file takes", kMaxFontSize, true, nullptr},
    {"a narrow family at the dialog's largest sizes, bold", -1, true, "DejaVu Sans Condensed"},
    {"a wide family at the dialog's largest sizes, bold", -1, true, "NanumMyeongjo"},
};
// The settings lines of a font setting written by hand, for the layout entry `entry`.
QStringList FontSettingLines(const FontSetting &font, const QString &entry)
{
    if (font.points <= 0)
        return {};
    QStringList lines;
    for (const char *size : {"addr", "office", "branch", "duty", "name"})
        lines << entry + QStringLiteral("_font_size_%1=%2").arg(QLatin1String(size)).arg(font.points);
    lines << entry + QStringLiteral("_font_bold=%1").arg(font.bold ? 1 : 0);
    return lines;
}
// What of a font setting the dialog gives, saved on it for the layout entry.
void PickFontsOnTheDialog(const FontSetting &font, int entry)
{
    if (font.points >= 0 && font.face == nullptr)
        return;
    TfrmPrnCfg cfg;
    cfg.show();
    cfg.pcMain->setCurrentIndex(entry);
    if (font.points < 0 && entry >= 1 && entry <= 2) {
        for (QSlider *slider : cfg.tbFontsize[size_t(entry)]) {
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_End);
        }
        if (cfg.cbBold[size_t(entry)]->isChecked() != font.bold)
            QTest::mouseClick(cfg.cbBold[size_t(entry)], Qt::LeftButton);
    }
    if (font.face) {
        QComboBox *face = cfg.cbFont[size_t(entry)];
        face->lineEdit()->selectAll();
        QTest::keyClicks(face->lineEdit(), QString::fromUtf8(font.face));
    }
    QTest::mouseClick(cfg.bcmdSave, Qt::LeftButton);
}
} // namespace

TEST_F(Labels, SmallLabelsRunDownEachColumnThenAcrossFromTheStartPosition)
{
    struct Case
    {
        int skip;
        int contact; // 1-based
        Slot slot;
    } cases[] = {
        {1, 1, {0, 0, 0}},  {1, 9, {0, 0, 8}},  {1, 10, {0, 1, 0}}, {1, 27, {0, 2, 8}},
        {1, 28, {1, 0, 0}}, {5, 1, {0, 0, 4}},  {5, 6, {0, 1, 0}},  {27, 1, {0, 2, 8}},
        {27, 2, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip << " contact " << c.contact);
        WritePrnSetup(folder, kNineRows + QStringList{QStringLiteral("mode1_skip_labels=%1").arg(c.skip)});
        // Home contacts only, so the postcode at (8, 7) marks every label.
        ContactRows rows;
        for (int i = 1; i <= 30; ++i) {
            ContactRow r = Contact(QString::number(i), U8("이%1").arg(i), U8("집"));
            r.Set("ZIP1", QStringLiteral("%1").arg(100000 + i));
            rows.push_back(r);
        }
        TAddressLabels labels(LabelSheet::Small, rows);
        const ReportDocument doc = labels.Report().Run();
        const auto all = AllTexts(doc);
        const PlacedText *zip = Placed(all, LabelPostcodeText(QString::number(100000 + c.contact)));
        ASSERT_TRUE(zip);
        EXPECT_EQ(SlotOf(labels, *zip, 7, 115), c.slot);
    }
}

TEST_F(Labels, ContactsWithoutAnAddressKindTakeNoPosition)
{
    WritePrnSetup(folder, kNineRows);
    ContactRows rows = {Contact("1", U8("가"), U8("집")), Contact("2", U8("나"), QString()),
                        Contact("3", U8("다"), QStringLiteral("No")), Contact("4", U8("라"), U8("직장"), U8("회사"))};
    rows[3].Set("ZIP2", QStringLiteral("999999"));
    TAddressLabels labels(LabelSheet::Small, rows);
    const auto all = AllTexts(labels.Report().Run());
    EXPECT_FALSE(Placed(all, U8("나")));
    EXPECT_FALSE(Placed(all, U8("다")));
    const PlacedText *second = Placed(all, QStringLiteral("9 9 9 - 9 9 9"));
    ASSERT_TRUE(second);
    EXPECT_EQ(SlotOf(labels, *second, 7, 115), (Slot{0, 0, 1}));
}

TEST_F(Labels, WhatALabelShowsByLayoutAddressKindAndOfficeOption)
{
    const QString name = U8("홍길동");
    const QString spaced = U8("홍  길 동");
    struct Case
    {
        int zp;
        bool office;
        bool noOfficeInfo;
        QStringList shown;
        QStringList hidden;
    } cases[] = {
        {0, false, false, {spaced, U8("님"), QStringLiteral("1 2 3 - 4 5 6"), U8("서울시 종로구 청운동 1-1")},
         {U8("타른상사"), U8("영업부")}},
        {0, true, false, {spaced, U8(" 과장 님"), U8("타른상사 영업부"), U8("서울시 강남구 역삼동 77")}, {}},
        {0, true, true, {spaced, U8(" 님"), U8("서울시 강남구 역삼동 77")}, {U8("타른상사 영업부"), U8(" 과장 님")}},
        {1, true, false, {spaced, U8(" 과장 님"), QStringLiteral("1 3 5 - 0 8 0")}, {}},
        {2, true, false, {U8("타른상사"), U8("영업부"), spaced, U8(" 과장 님")}, {}},
        {2, false, false, {spaced, U8("님")}, {U8("타른상사"), U8("영업부")}},
        {3, true, false, {U8("타른상사"), U8("귀하")}, {spaced, U8("영업부"), U8(" 과장 님")}},
        {3, false, false, {U8("귀하")}, {spaced, U8("타른상사")}},
        {4, true, false, {U8("타른상사"), U8("영업부"), spaced, U8(" 과장 님"), U8("서울시 강남구 역삼동 77")}, {}},
        {4, true, true, {spaced, U8(" 님")}, {U8("타른상사"), U8("영업부")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.zp << (c.office ? " office" : " home")
                                        << (c.noOfficeInfo ? " no_officeinfo" : ""));
        WritePrnSetup(folder, kNineRowMargins + QStringList{QStringLiteral("mode0_zipcode_position=%1").arg(c.zp),
                                                      QStringLiteral("mode0_no_officeinfo=%1").arg(c.noOfficeInfo)});
        TAddressLabels labels(LabelSheet::Small, {Contact("1", name, c.office ? U8("직") : U8("집"), U8("타른상사"))});
        const QStringList texts = labels.Report().Run().Texts(0);
        for (const QString &t : c.shown)
            EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " in " << texts.join('|').toStdString();
        for (const QString &t : c.hidden)
            EXPECT_FALSE(texts.contains(t)) << t.toStdString() << " in " << texts.join('|').toStdString();
    }
}

TEST_F(Labels, LayoutOnePutsTheHonorificRightAfterTheMeasuredName)
{
    for (LabelSheet sheet : {LabelSheet::Small, LabelSheet::Large, LabelSheet::Parcel}) {
        WritePrnSetup(folder, {QStringLiteral("mode0_zipcode_position=1")});
        ContactRow r = Contact("1", U8("남궁민수"), U8("집"));
        TAddressLabels labels(sheet, {r});
        const auto all = AllTexts(labels.Report().Run());
        const PlacedText *n = Placed(all, U8("남궁민수"));
        const PlacedText *h = Placed(all, U8("님"));
        ASSERT_TRUE(n && h);
        EXPECT_NEAR(h->rect.left(), n->rect.left() + TextWidth(ReportFont(U8("굴림체"), sheet == LabelSheet::Parcel ? 16 : sheet == LabelSheet::Large ? 14 : 10), U8("남궁민수")), 0.01);
        EXPECT_GT(TextWidth(ReportFont(U8("굴림체"), 10), U8("남궁민수")), 20);
    }
}

TEST(LabelRules, NameAndPostcodeRules)
{
    const std::pair<const char *, const char *> names[] = {
        {"가나다", "가  나 다"}, {"홍길", "홍길"}, {"남궁민수", "남궁민수"}, {"가나ab", "가나ab"},
        {"Kim", "Kim"},          {"가나1", "가나1"}, {"", ""}};
    for (const auto &[in, out] : names)
        EXPECT_EQ(LabelNameText(U8(in)), U8(out)) << in;
    const std::pair<const char *, const char *> zips[] = {
        {"123456", "1 2 3 - 4 5 6"}, {"123-456", "1 2 3 - 4 5 6"}, {"12345", "1 2 3 4 5"}, {"", ""}, {"12a345", "1 2 3 4 5"}};
    for (const auto &[in, out] : zips)
        EXPECT_EQ(LabelPostcodeText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(LabelRules, LayoutDispatchByModeAndPosition)
{
    struct Case
    {
        int mode, zp;
        LabelLayout layout;
    } cases[] = {{2, 0, LabelLayout::Plain},  {2, 1, LabelLayout::Plain},  {2, 2, LabelLayout::Office},
                 {2, 3, LabelLayout::Office}, {2, 4, LabelLayout::Address}, {3, 4, LabelLayout::Address},
                 {3, 2, LabelLayout::Office}, {8, 4, LabelLayout::Plain},  {8, 3, LabelLayout::Office},
                 {8, 0, LabelLayout::Plain}};
    for (const Case &c : cases)
        EXPECT_EQ(LabelLayoutFor(c.mode, c.zp), c.layout) << c.mode << "/" << c.zp;
}

TEST_F(Labels, ParcelLabelsPhonesAndMemoBox)
{
    WritePrnSetup(folder, {QStringLiteral("mode0_zipcode_position=0"), QStringLiteral("mode3_lab_height=275")});
    ContactRow office = Contact("1", U8("박부장"), U8("직"), U8("대한물산"));
    office.Set("TEL2", QStringLiteral("  "));
    office.Set("TEL3", QStringLiteral("02-123-4567"));
    ContactRow home = Contact("2", U8("최영희"), U8("집"));
    TAddressLabels labels(LabelSheet::Parcel, {office, home});
    const ReportDocument doc = labels.Report().Run();
    const QStringList texts = doc.Texts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("02-123-4567")));
    EXPECT_TRUE(texts.contains(QStringLiteral("02-111-2222"))); // the home contact's TEL1
    EXPECT_TRUE(texts.contains(U8("박부장")));                   // parcel names are not spaced
    EXPECT_TRUE(texts.contains(U8("과장님")));
    EXPECT_TRUE(texts.contains(QStringLiteral("123456")));      // parcel postcodes are unformatted
    int memoBoxes = 0;
    for (const ReportItem &item : doc.pages[0].items)
        if (item.kind == ItemKind::Box && item.penWidth == 5) {
            ++memoBoxes;
            EXPECT_EQ(item.rect.height(), 275 - 255 + 85);
        }
    EXPECT_EQ(memoBoxes, 2);
}

TEST_F(Labels, BorderOffKeepsTheGeometryAndBlankPositionsHoldNothing)
{
    ContactRows rows = NumberedContacts(2);
    for (bool box : {true, false}) {
        SCOPED_TRACE(box);
        WritePrnSetup(folder, kNineRows + QStringList{QStringLiteral("mode1_skip_labels=4"),
                                                      QStringLiteral("mode1_lab_box=%1").arg(box)});
        TAddressLabels labels(LabelSheet::Small, rows);
        const ReportDocument doc = labels.Report().Run();
        int borders = 0;
        for (const ReportItem &item : doc.pages[0].items)
            if (item.kind == ItemKind::Box)
                ++borders;
        EXPECT_EQ(borders, box ? 2 : 0); // the three blank positions draw nothing at all
        const auto all = AllTexts(doc);
        const PlacedText *first = Placed(all, LabelNameText(rows[0]["NAME"]));
        ASSERT_TRUE(first);
        EXPECT_EQ(SlotOf(labels, *first, 84, 115), (Slot{0, 0, 3}));
    }
}

TEST_F(Labels, EveryRunReadsTheSettingsAgain)
{
    WritePrnSetup(folder, kNineRows + QStringList{QStringLiteral("mode1_pg_left=15")});
    TAddressLabels labels(LabelSheet::Small, {Contact("1", U8("가"), U8("집"))});
    const double x1 = Placed(AllTexts(labels.Report().Run()), QStringLiteral("1 2 3 - 4 5 6"))->rect.left();
    WritePrnSetup(folder, kNineRows + QStringList{QStringLiteral("mode1_pg_left=25")});
    const double x2 = Placed(AllTexts(labels.Report().Run()), QStringLiteral("1 2 3 - 4 5 6"))->rect.left();
    EXPECT_NEAR(x2 - x1, MmToPx(10), 0.01);
}

TEST_F(Labels, PdfOfSmallLabelsHoldsEachContactOnceInColumnOrder)
{
    WritePrnSetup(folder, kNineRows + QStringList{QStringLiteral("mode1_skip_labels=3")});
    const ContactRows rows = NumberedContacts(30);
    TAddressLabels labels(LabelSheet::Small, rows);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("small.pdf"));
    ASSERT_TRUE(labels.Report().WritePdf(pdf));
    EXPECT_EQ(PdfPageCount(pdf), 2); // 2 blanks + 30 labels = 32 positions
    const QString text = PdfText(pdf);
    for (const ContactRow &r : rows)
        EXPECT_EQ(text.count(r["NAME"]), 1) << r["NAME"].toStdString();
    const auto words = PdfWords(pdf);
    const PdfWord *a = FindWord(words, U8("김가01"));
    const PdfWord *b = FindWord(words, U8("김가02"));
    const PdfWord *c = FindWord(words, U8("김가08"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->page, 0);
    EXPECT_GT(b->yMin, a->yMin);         // down the first column
    EXPECT_GT(c->xMin, a->xMin + 100);   // position 10: top of the second column
    EXPECT_LT(c->yMin, a->yMin);
}

// No settings file at all, as on a new installation: a sheet of small labels takes 27, and
// the start position picked on the settings dialog's sketch is where the first label lands.
TEST_F(Labels, AtTheDefaultsASmallSheetHolds27AndStartsWhereTheSketchSays)
{
    const ContactRows rows = NumberedContacts(30);
    QTemporaryDir dir;
    {
        TAddressLabels labels(LabelSheet::Small, rows);
        const QString pdf = dir.filePath(QStringLiteral("defaults.pdf"));
        ASSERT_TRUE(labels.Report().WritePdf(pdf));
        EXPECT_EQ(PdfPageCount(pdf), 2);
        const auto words = PdfWords(pdf);
        for (int i = 1; i <= 30; ++i) {
            const PdfWord *w = FindWord(words, U8("김가%1").arg(i, 2, 10, QLatin1Char('0')));
            ASSERT_TRUE(w) << i;
            EXPECT_EQ(w->page, i <= 27 ? 0 : 1) << i;
        }
    }

    TfrmPrnCfg cfg;
    cfg.show();
    auto *position10 = cfg.findChild<QToolButton *>(QStringLiteral("sbSheet1_10"));
    ASSERT_TRUE(position10);
    cfg.pcMain->setCurrentWidget(position10->parentWidget()->parentWidget());
    QTest::mouseClick(position10, Qt::LeftButton);
    EXPECT_EQ(cfg.edStart[1]->text(), "10");
    QTest::mouseClick(cfg.bcmdSave, Qt::LeftButton);

    TAddressLabels labels(LabelSheet::Small, rows);
    const QString pdf = dir.filePath(QStringLiteral("start10.pdf"));
    ASSERT_TRUE(labels.Report().WritePdf(pdf));
    const auto words = PdfWords(pdf);
    auto word = [&](int i) { return FindWord(words, U8("김가%1").arg(i, 2, 10, QLatin1Char('0'))); };
    const PdfWord *first = word(1), *ninth = word(9), *tenth = word(10), *nineteenth = word(19);
    ASSERT_TRUE(first && ninth && tenth && nineteenth);
    // Position 10 is the top of the second column, 18 its bottom, 19 the top of the third.
    EXPECT_EQ(first->page, 0);
    EXPECT_NEAR(first->yMin, tenth->yMin, 1.0);
    EXPECT_GT(tenth->xMin, first->xMin + 100);
    EXPECT_GT(ninth->yMin, first->yMin + 8 * 80);
    EXPECT_EQ(ninth->page, 0);
    EXPECT_EQ(nineteenth->page, 1);
    EXPECT_NEAR(nineteenth->yMin, first->yMin, 1.0);
}

TEST_F(Labels, SenderLabelsStartAtTheChosenPosition)
{
    SenderLabel s;
    s.name = U8("타른윅상사");
    s.addr1 = U8("서울 중구 을지로 1");
    s.addr2 = U8("2층");
    s.sosok = U8("총무부");
    s.jonching = U8("보냄");
    s.zipcode = QStringLiteral("100123");
    struct Case
    {
        int mode, skip, copies;
        int expectedNames;
        Slot first;
    } cases[] = {{0, 4, 2, 2, {0, 0, 3}}, {0, 1, 0, 0, {}}, {1, 3, 1, 1, {0, 0, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " skip " << c.skip << " copies " << c.copies);
        // The other sheet's start must not be used.
        WritePrnSetup(folder, kNineRows + QStringList{QStringLiteral("mode%1_skip_labels=%2").arg(c.mode == 1 ? 2 : 1).arg(c.skip),
                                                      QStringLiteral("mode%1_skip_labels=9").arg(c.mode == 1 ? 1 : 2)});
        s.mode = c.mode;
        s.copies = c.copies;
        TSenderLabels labels(s);
        const ReportDocument doc = labels.Report().Run();
        ASSERT_EQ(doc.pages.size(), 1u);
        const auto all = AllTexts(doc);
        int names = 0;
        for (const PlacedText &t : all)
            names += t.text == s.name;
        EXPECT_EQ(names, c.expectedNames);
        if (c.expectedNames == 0)
            continue;
        EXPECT_TRUE(Placed(all, QStringLiteral("1 0 0 - 1 2 3")));
        const TReport &r = labels.Report();
        const double band = c.mode == 1 ? 124 : 115;
        const double top = MmToPx(r.marginsMm.top());
        const PlacedText *first = Placed(all, s.addr1);
        EXPECT_EQ(int(std::lround((first->rect.top() - (c.mode == 1 ? 10 : 8) - top) / band)), c.first.row);
    }
}

// A long address on a small label: every line of it printed, inside the label's border,
// clear of the company and name lines, in every layout, at a narrow label and a large font.
// An address longer than the contact book holds is cut visibly ("…"), never by the edge.
TEST_F(Labels, ALongAddressIsPrintedWholeInsideTheSmallLabel)
{
    const QString one1 = U8("서울시 중구"), one2 = U8("을지로 100");
    const QString three1 = U8("경기도 성남시 분당구 판교역로 235"),
                  three2 = U8("에이치스퀘어 엔동 7층 701호 (삼평동, 판교 테크노밸리)");
    // ADD21 and ADD22 hold 80 bytes each: 40 syllables.
    const QString full1 = U8("경상북도 포항시 남구 오천읍 세계리 문덕로 123번안쪽 마을회관 옆 골목"),
                  full2 = U8("포스코 더샵 아파트 제 102동 1503호 (문덕리, 오천 세계 포스코 더샵 아파트)");
    const QString huge = QString(U8("아주 긴 주소 문자열 ")).repeated(20);
    struct Case
    {
        int zp;
        QString add1, add2;
        QStringList settings;
        bool whole;
    } cases[] = {
        {0, one1, one2, {}, true},
        {0, three1, three2, {}, true},
        {2, three1, three2, {}, true},
        {4, three1, three2, {}, true},
        {4, full1, full2, {}, true},
        {0, full1, full2, {}, true},
        {4, one1 + U8(" 을지로 100번지"), U8("삼일빌딩 12층"), {QStringLiteral("mode1_font_size_addr=14")}, true},
        {4, three1, three2, {QStringLiteral("mode1_pg_left=20"), QStringLiteral("mode1_pg_right=20")}, true},
        {4, huge, huge, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.zp << " address " << (c.add1 + c.add2).size() << " "
                                        << c.settings.join(',').toStdString());
        WritePrnSetup(folder, kNineRowMargins + c.settings + QStringList{QStringLiteral("mode0_zipcode_position=%1").arg(c.zp)});
        ContactRow row = Contact("1", U8("홍민수"), U8("직"), U8("타른상사"));
        row.Set("ZIP2", QString());
        row.Set("ADD21", c.add1);
        row.Set("ADD22", c.add2);
        TAddressLabels labels(LabelSheet::Small, {row});
        ExpectAddressInsideTheLabel(labels, c.add1 + c.add2, c.whole, 60);
    }
}

// Everyday long road addresses (building and unit) on every label sheet, in every layout, for
// home and office contacts: each word of the address printed inside the label's border, over
// no other text of the label, the whole address printed (an address longer than the contact
// book holds is cut visibly with "…"), never below 6.5 pt.
TEST_F(Labels, LongAddressesStayInsideEveryLabel)
{
    const QString road37 = U8("서울특별시 강남구 테헤란로 152 강남파이낸스센터 25층 2501호");
    const QString road44 = U8("서울특별시 영등포구 국제금융로 10 서울국제금융센터 원타워 32층 3201-1호");
    ASSERT_EQ(road37.size(), 37);
    ASSERT_EQ(road44.size(), 44);
    // ADD11 / ADD21 and ADD12 / ADD22 hold 120 bytes each: 60 syllables.
    const QString full = QString(U8("아주긴주소 ")).repeated(10);
    struct Address
    {
        const char *what;
        QString part1, part2;
        bool whole;
    } addresses[] = {
        {"37 characters", road37, U8("(역삼동)"), true},
        {"44 characters", road44, U8("(여의도동, 서울국제금융센터)"), true},
        {"44 characters in the second part", U8("서울특별시 영등포구"), road44.mid(11), true},
        {"both parts full", full.trimmed(), full.trimmed(), false},
    };
    const struct
    {
        const char *what;
        LabelSheet sheet;
        const char *entry; // the sheet's layout entry in prnsetup.ini
    } sheets[] = {{"small", LabelSheet::Small, "mode1"}, {"large", LabelSheet::Large, "mode2"}, {"parcel", LabelSheet::Parcel, "mode3"}};
    for (const auto &sheet : sheets) {
        for (const int zp : {0, 1, 2, 4}) {
            for (const bool office : {false, true}) {
                for (const Address &a : addresses) {
                    SCOPED_TRACE(testing::Message() << sheet.what << " label, layout " << zp << ", "
                                                    << (office ? "office" : "home") << " address of " << a.what);
                    WritePrnSetup(folder, {QStringLiteral("mode0_zipcode_position=%1").arg(zp),
                                           QLatin1String(sheet.entry) + QStringLiteral("_pg_top=10"),
                                           QLatin1String(sheet.entry) + QStringLiteral("_pg_bottom=5")});
                    ContactRow row = Contact("1", U8("홍민수"), office ? U8("직") : U8("집"), office ? U8("타른상사") : QString());
                    // A postcode of digits no address holds, so its words are told apart.
                    row.Set("ZIP1", QStringLiteral("98769"));
                    row.Set("ZIP2", QStringLiteral("98769"));
                    row.Set(office ? "ADD21" : "ADD11", a.part1);
                    row.Set(office ? "ADD22" : "ADD12", a.part2);
                    TAddressLabels labels(sheet.sheet, {row});
                    ExpectAddressInsideTheLabel(labels, a.part1 + a.part2, a.whole, 40);
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// A text fitted to its box fits it on paper at every resolution: a face is laid out at a whole
// number of device pixels per em, so at 6.5 or 7 pt a line prints up to 4 % wider on a 300 or
// 360 dpi printer, or in the 600 dpi PDF, than it measures on the 96 dpi layout. Addresses that
// fill both parts to the last byte, shrunk to the smallest sizes (from the sizes of the set-up,
// or from larger ones written into its file), on every sheet.
TEST_F(Labels, AnAddressShrunkToFitStaysInsideItsLabelAtEveryPrinterResolution)
{
    const QString full = QString(U8("아주긴주소 ")).repeated(10).trimmed();
    const QString road = U8("경상북도 포항시 남구 오천읍 세계리 문덕로 123번안쪽 마을회관 옆 골목 가나다라");
    const struct
    {
        const char *what;
        LabelSheet sheet;
        const char *entry;
    } sheets[] = {{"small", LabelSheet::Small, "mode1"}, {"large", LabelSheet::Large, "mode2"}, {"parcel", LabelSheet::Parcel, "mode3"}};
    for (const auto &sheet : sheets) {
        // As set up, and every font 12 pt bold: the sizes between that texts shrunk together take.
        for (const FontSetting &font : {kFontSettings[0], kFontSettings[1]}) {
            if (sheet.sheet == LabelSheet::Parcel && font.SizesAlone())
                continue;
            for (const int dpi : {300, 360, 720, 1200}) {
                for (const bool office : {false, true}) {
                    for (const QString &part : {full, road}) {
                        SCOPED_TRACE(testing::Message() << sheet.what << " label at " << dpi << " dpi, "
                                                        << (office ? "office" : "home") << " address of " << part.size()
                                                        << " characters, " << font.what);
                        const QString entry = QLatin1String(sheet.entry);
                        WritePrnSetup(folder, QStringList{QStringLiteral("mode0_zipcode_position=0"),
                                                          entry + QStringLiteral("_pg_top=10"),
                                                          entry + QStringLiteral("_pg_bottom=5")} +
                                                  FontSettingLines(font, entry));
                        ContactRow row = Contact("1", U8("홍민수"), office ? U8("직") : U8("집"), office ? U8("타른상사") : QString());
                        row.Set("ZIP1", QStringLiteral("98769"));
                        row.Set("ZIP2", QStringLiteral("98769"));
                        row.Set(office ? "ADD21" : "ADD11", part);
                        row.Set(office ? "ADD22" : "ADD12", part);
                        TAddressLabels labels(sheet.sheet, {row});
                        ExpectAddressInsideTheLabel(labels, part + part, false, 40, dpi);
                        if (HasFailure())
                            return;
                    }
                }
            }
        }
    }
}

namespace {
// Every text of the only label of a run, read back from the PDF's word boxes: each word inside
// the label's border (its first box) and over no other word of the label; each of the fields
// (texts whose words are told apart by their letters) printed whole in reading order, or, when
// mayBeCut, more than leastKept characters of its beginning and "…"; nothing below 6.5 pt.
// A field no word of which is printed fails when it is expected.
struct LabelField
{
    const char *what;
    QString text;
    bool expected;
};
void ExpectEveryTextInsideTheLabel(TReport &report, const std::vector<LabelField> &fields, bool mayBeCut,
                                   int leastKept, int dpi = 0, int borderBox = 0, double minPoints = 6.5)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    const ReportDocument doc = report.Run();
    if (dpi == 0) {
        ASSERT_TRUE(doc.WritePdf(pdf));
    } else {
        QPdfWriter printer(pdf);
        printer.setResolution(dpi);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        doc.Paint(&printer);
    }
    QRectF border;
    int boxes = 0;
    for (const ReportItem &item : doc.pages[0].items) {
        if (item.kind == ItemKind::Box && boxes++ == borderBox)
            border = QRectF(item.rect.topLeft() * 0.75, item.rect.size() * 0.75);
        if (item.kind == ItemKind::Text) {
            EXPECT_GE(item.font.pointSizeF(), minPoints) << item.text.toStdString();
        }
    }
    ASSERT_FALSE(border.isNull());
    std::vector<PdfWord> words;
    for (const PdfWord &w : PdfWords(pdf))
        if (w.page == 0)
            words.push_back(w);
    auto boxOf = [](const PdfWord &w) { return QRectF(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax)); };
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_TRUE(border.contains(boxOf(words[i]))) << words[i].text.toStdString() << " outside the label's border";
        for (size_t j = i + 1; j < words.size(); ++j) {
            const QRectF both = boxOf(words[i]).intersected(boxOf(words[j]));
            EXPECT_FALSE(both.width() > 0.2 && both.height() > 0.2)
                << words[i].text.toStdString() << " over " << words[j].text.toStdString();
        }
    }
    std::vector<std::vector<const PdfWord *>> of(fields.size());
    std::deque<PdfWord> parts; // words of two fields, split where the second begins
    // A word whose letters two fields hold (the "Ma…" a name is cut to, in a company with
    // "Machines") is told by where it stands: it belongs to the field whose other words are
    // the nearest to it.
    std::vector<std::pair<const PdfWord *, std::vector<size_t>>> shared;
    for (const PdfWord &w : words) {
        QString bare = w.text;
        bare.remove(QChar(0x2026));
        if (bare.isEmpty())
            continue;
        std::vector<size_t> owners;
        for (size_t f = 0; f < fields.size(); ++f)
            if (Squeezed(fields[f].text).contains(bare))
                owners.push_back(f);
        int owner = owners.empty() ? -1 : int(owners.front());
        if (owners.size() > 1) {
            shared.push_back({&w, owners});
            continue;
        }
        if (owner >= 0) {
            of[size_t(owner)].push_back(&w);
            continue;
        }
        // A text printed right after another's last line (the honorific after the name or
        // the company) reads as one word with it where both are of one size: the end of the
        // one, then the beginning of the other.
        for (qsizetype k = 1; k < w.text.size() && owner < 0; ++k) {
            const QString head = w.text.left(k), tail = w.text.mid(k);
            QString bareTail = tail;
            bareTail.remove(QChar(0x2026));
            for (size_t a = 0; a < fields.size() && owner < 0; ++a)
                for (size_t b = 0; b < fields.size() && owner < 0; ++b)
                    if (a != b && !bareTail.isEmpty() && Squeezed(fields[a].text).endsWith(head) &&
                        Squeezed(fields[b].text).startsWith(bareTail)) {
                        owner = int(a);
                        PdfWord &first = parts.emplace_back(w);
                        first.text = head;
                        of[a].push_back(&first);
                        PdfWord &second = parts.emplace_back(w);
                        second.text = tail;
                        of[b].push_back(&second);
                    }
        }
    }
    auto distance = [&](const PdfWord &a, const PdfWord &b) {
        const double dx = std::max({0.0, a.xMin - b.xMax, b.xMin - a.xMax});
        const double dy = std::max({0.0, a.yMin - b.yMax, b.yMin - a.yMax});
        return std::hypot(dx, dy);
    };
    for (const auto &[w, owners] : shared) {
        std::vector<std::pair<double, size_t>> near;
        for (const size_t f : owners) {
            double d = std::numeric_limits<double>::infinity();
            for (const PdfWord *o : of[f])
                d = std::min(d, distance(*w, *o));
            near.push_back({d, f});
        }
        std::sort(near.begin(), near.end());
        if (std::isinf(near[0].first) || near[0].first + 0.5 > near[1].first) {
            ADD_FAILURE() << w->text.toStdString() << " belongs to two fields";
            continue;
        }
        of[near[0].second].push_back(w);
    }
    for (size_t f = 0; f < fields.size(); ++f) {
        const QString field = Squeezed(fields[f].text);
        std::vector<const PdfWord *> &ws = of[f];
        if (!fields[f].expected || field.isEmpty()) {
            continue;
        }
        // Reading order: line by line (a line's words share their top), left to right.
        std::stable_sort(ws.begin(), ws.end(), [](const PdfWord *a, const PdfWord *b) {
            return std::abs(a->yMin - b->yMin) > 1.5 ? a->yMin < b->yMin : a->xMin < b->xMin;
        });
        QString printed;
        for (const PdfWord *w : ws)
            printed += w->text;
        SCOPED_TRACE(fields[f].what);
        if (!mayBeCut || !printed.endsWith(QChar(0x2026))) {
            EXPECT_EQ(printed, field);
        } else {
            // A name and the title beside it shrink together before either is cut: a cut name
            // has no title printed larger beside it.
            for (size_t h = 0; h < fields.size(); ++h) {
                if (QLatin1String(fields[f].what) != QLatin1String("name") ||
                    QLatin1String(fields[h].what) != QLatin1String("honorific"))
                    continue;
                for (const PdfWord *t : of[h]) {
                    for (const PdfWord *n : ws) {
                        EXPECT_LE(t->yMax - t->yMin, n->yMax - n->yMin + 0.5)
                            << t->text.toStdString() << " beside the cut name's " << n->text.toStdString();
                    }
                }
            }
            printed.chop(1);
            EXPECT_TRUE(field.startsWith(printed)) << printed.toStdString();
            EXPECT_GT(printed.size(), std::min<qsizetype>(leastKept, field.size() - 1)) << printed.toStdString();
        }
    }
}
} // namespace

// A contact of the long-text tables.
struct LongContact
{
    const char *what;
    QString name, office, branch, duty, jonching, add1, add2;
    bool mayBeCut;
};

// The contact printed alone on a label of `sheet` in zip-code layout `zp`, for a home or an
// office address, with the settings written already, and every text of it held to the rule.
void PrintAndHoldToTheRule(LabelSheet sheet, int zp, bool office, const LongContact &d)
{
    const bool parcel = sheet == LabelSheet::Parcel;
    ContactRow row = Contact("1", d.name, office ? U8("직") : U8("집"), d.office);
    row.Set("BRANCH", d.branch);
    row.Set("DUTY", d.duty);
    row.Set("JONCHING", d.jonching);
    row.Set("ZIP1", QStringLiteral("98769"));
    row.Set("ZIP2", QStringLiteral("98769"));
    row.Set(office ? "ADD21" : "ADD11", d.add1);
    row.Set(office ? "ADD22" : "ADD12", d.add2);
    TAddressLabels labels(sheet, {row});
    const bool officeLayout = zp == 2 || zp == 3;
    const bool company = parcel ? (officeLayout || office) : office;
    const bool layout3 = zp == 3 && (parcel || officeLayout);
    const bool honorificIsTitle = office && !layout3;
    // The plain layout prints the company and the department as one line: a cut may fall
    // anywhere after most of that line.
    const int mode = parcel ? 8 : sheet == LabelSheet::Large ? 3 : 2;
    const bool oneLine = LabelLayoutFor(mode, zp) == LabelLayout::Plain;
    ExpectEveryTextInsideTheLabel(labels.Report(),
                                  {{"name", d.name, !layout3},
                                   {"company", oneLine ? d.office + d.branch : d.office, company},
                                   {"department", oneLine ? QString() : d.branch, company && !layout3},
                                   {"honorific",
                                    layout3            ? U8("귀하")
                                    : honorificIsTitle ? d.duty + d.jonching
                                                       : d.jonching,
                                    true},
                                   {"address", d.add1 + d.add2, true}},
                                  d.mayBeCut, 8);
}

// Long company, department, name and title on every label sheet, in every layout, for home and
// office contacts, at labels as designed and lower, at every font setting a user may make (the
// sizes set up at first, larger ones up to the most the settings take, bold, a narrow and a wide
// family): every word of the label inside its border, over no other word, every text printed
// whole (wrapped, then shrunk, never below 6.5 pt). Texts as long as the contact book holds may
// be cut, but only visibly ("…") and after most of them is printed.
TEST_F(Labels, LongCompanyDepartmentNameAndTitleStayInsideEveryLabel)
{
    const LongContact data[] = {
        {"everyday long", U8("알렉산드라 황보"), U8("한국수자원공사 낙동강유역본부"), U8("해외영업실 동남아시아팀"),
         U8("대표이사 부사장"), U8("님"), U8("서울특별시 강남구 테헤란로 152 강남파이낸스센터 25층"), U8("(역삼동)"), false},
        // NAME 40, OFFICE 52, BRANCH 40, DUTY 40, JONCHING 12 bytes: all full.
        {"as long as the book holds", U8("알렉산드라 크리스티나 마리아 황보"),
         U8("한국수자원공사 낙동강유역본부 부산경남지역협력센터"), U8("해외영업실 동남아시아협력팀 제이파트"),
         U8("수석전문위원 겸 기술연구소장"), U8("선생님께"), QString(U8("아주긴주소 ")).repeated(10).trimmed(),
         QString(U8("아주긴주소 ")).repeated(10).trimmed(), true},
    };
    ASSERT_LE(ToCp949(data[1].name).size(), 40);
    ASSERT_LE(ToCp949(data[1].office).size(), 52);
    ASSERT_LE(ToCp949(data[1].branch).size(), 40);
    ASSERT_LE(ToCp949(data[1].duty).size(), 40);
    ASSERT_LE(ToCp949(data[1].jonching).size(), 12);
    const struct
    {
        const char *what;
        LabelSheet sheet;
        const char *entry;
        int lowHeight; // a label lower than designed, 0: none
    } sheets[] = {{"small", LabelSheet::Small, "mode1", 100},
                  {"large", LabelSheet::Large, "mode2", 110},
                  {"parcel", LabelSheet::Parcel, "mode3", 230}};
    for (const auto &sheet : sheets) {
        const bool parcel = sheet.sheet == LabelSheet::Parcel;
        std::vector<int> heights{0}; // 0: as designed
        if (sheet.lowHeight > 0)
            heights.push_back(sheet.lowHeight);
        for (const FontSetting &font : kFontSettings) {
            if (parcel && font.SizesAlone())
                continue;
            for (const int zp : {0, 1, 2, 3, 4}) {
                for (const int height : heights) {
                    for (const bool office : {false, true}) {
                        for (const LongContact &d : data) {
                            SCOPED_TRACE(testing::Message()
                                         << sheet.what << " label, layout " << zp << ", " << (office ? "office" : "home")
                                         << " contact, " << d.what << ", label height " << height << ", " << font.what);
                            const QString entry = QLatin1String(sheet.entry);
                            QStringList setup{QStringLiteral("mode0_zipcode_position=%1").arg(zp),
                                              entry + QStringLiteral("_pg_top=10"), entry + QStringLiteral("_pg_bottom=5")};
                            if (height > 0)
                                setup << entry + QStringLiteral("_lab_height=%1").arg(height);
                            WritePrnSetup(folder, setup + FontSettingLines(font, entry));
                            PickFontsOnTheDialog(font, int(sheet.sheet) + 1);
                            PrintAndHoldToTheRule(sheet.sheet, zp, office, d);
                            if (HasFailure())
                                return;
                        }
                    }
                }
            }
        }
    }
}

// Shapes of a contact the table above has not: a name of one long word, Latin names and
// companies, digits and hyphens, an empty company with a long department, a long honorific
// after a short name, a name alone (no company, no address). On every sheet and layout, at the
// designed height, just above and below where a name starts to rise, and lower; at the sizes set
// up and at the most the file takes, bold: the same rule as above, read back from the PDF.
TEST_F(Labels, UnusualContactShapesStayInsideEveryLabel)
{
    const LongContact data[] = {
        {"a name of one long word", U8("알렉산드라크리스티나마리아황보"), U8("타른상사"), U8("영업팀"), U8("부장"),
         U8("님"), U8("서울시 강남구"), U8("역삼동"), true},
        {"Latin names and company", QStringLiteral("Christina Alexandra Maria Hwangbo"),
         QStringLiteral("International Business Machines Korea"), QStringLiteral("Global Services Team"),
         QStringLiteral("Senior Vice-President"), U8("님"), QStringLiteral("Teheran-ro Gangnam-gu Seoul"),
         QStringLiteral("Gangnam Finance Center"), true},
        {"digits and hyphens", U8("이민"), QStringLiteral("3M-Korea 2nd-Plant 123-40-1234"),
         QStringLiteral("RnD-Lab-East"), U8("과장"), U8("님"), U8("경기도 성남시 분당구"), U8("정자동"), true},
        {"no company, a long department", U8("김철수"), QString(), U8("해외영업실 동남아시아협력팀 제이파트"),
         U8("부장"), U8("님"), U8("서울시 종로구"), U8("청운동"), true},
        {"a long honorific after a short name", U8("이"), U8("타른상사"), U8("영업팀"), U8("수석전문위원 겸 기술연구소장"),
         U8("선생님귀하께"), U8("서울시 종로구"), U8("청운동"), true},
        {"a name alone", U8("홍길동"), QString(), QString(), QString(), QString(), QString(), QString(), false},
    };
    const struct
    {
        const char *what;
        LabelSheet sheet;
        const char *entry;
        std::vector<int> heights; // 0: as designed
    } sheets[] = {{"small", LabelSheet::Small, "mode1", {0, 108, 104, 100, 90}},
                  {"large", LabelSheet::Large, "mode2", {0, 118, 112, 110, 100}},
                  {"parcel", LabelSheet::Parcel, "mode3", {0, 240, 230}}};
    const FontSetting fonts[] = {kFontSettings[0], kFontSettings[3]};
    for (const auto &sheet : sheets) {
        const bool parcel = sheet.sheet == LabelSheet::Parcel;
        for (const FontSetting &font : fonts) {
            if (parcel && font.SizesAlone())
                continue;
            for (const int zp : {0, 1, 2, 3, 4}) {
                for (const int height : sheet.heights) {
                    for (const bool office : {false, true}) {
                        for (const LongContact &d : data) {
                            SCOPED_TRACE(testing::Message()
                                         << sheet.what << " label, layout " << zp << ", " << (office ? "office" : "home")
                                         << " contact, " << d.what << ", label height " << height << ", " << font.what);
                            if (parcel && std::any_of(d.office.begin(), d.office.end(), [](QChar c) { return c.isLetter() && c.unicode() < 128; }))
                                continue; // the memo box's letters (M, E, M, O) read as words of Latin texts
                            const QString entry = QLatin1String(sheet.entry);
                            QStringList setup{QStringLiteral("mode0_zipcode_position=%1").arg(zp),
                                              entry + QStringLiteral("_pg_top=10"), entry + QStringLiteral("_pg_bottom=5")};
                            if (height > 0)
                                setup << entry + QStringLiteral("_lab_height=%1").arg(height);
                            WritePrnSetup(folder, setup + FontSettingLines(font, entry));
                            PrintAndHoldToTheRule(sheet.sheet, zp, office, d);
                            if (HasFailure())
                                return;
                        }
                    }
                }
            }
        }
    }
}

// One label's fitting does not reach into the next: a short contact printed after long ones
// that wrap upwards and shrink (on one page, the fits of one run shared) prints as it prints
// alone, on every sheet at a height where the long ones rise.
TEST_F(Labels, ALabelAfterLongOnesPrintsAsItPrintsAlone)
{
    const struct
    {
        LabelSheet sheet;
        const char *entry;
        int height;
    } sheets[] = {{LabelSheet::Small, "mode1", 100}, {LabelSheet::Large, "mode2", 110}, {LabelSheet::Parcel, "mode3", 230}};
    for (const auto &sheet : sheets) {
        for (const int zp : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "sheet " << int(sheet.sheet) << ", layout " << zp);
            const QString entry = QLatin1String(sheet.entry);
            WritePrnSetup(folder, {QStringLiteral("mode0_zipcode_position=%1").arg(zp),
                                   entry + QStringLiteral("_pg_top=10"), entry + QStringLiteral("_pg_bottom=5"),
                                   entry + QStringLiteral("_lab_height=%1").arg(sheet.height)});
            ContactRow shortOne = Contact("9", U8("홍민수"), U8("직"), U8("타른상사"));
            shortOne.Set("BRANCH", U8("영업팀"));
            shortOne.Set("DUTY", U8("부장"));
            shortOne.Set("JONCHING", U8("님"));
            ContactRows rows;
            for (int i = 0; i < 3; ++i) {
                ContactRow r = Contact(QString::number(i), U8("알렉산드라 크리스티나 마리아 황보"), U8("직"),
                                       U8("한국수자원공사 낙동강유역본부 부산경남지역협력센터"));
                r.Set("BRANCH", U8("해외영업실 동남아시아협력팀 제이파트"));
                r.Set("DUTY", U8("수석전문위원 겸 기술연구소장"));
                r.Set("JONCHING", U8("선생님께"));
                rows.push_back(r);
            }
            rows.push_back(shortOne);
            TAddressLabels after(sheet.sheet, rows);
            TAddressLabels alone(sheet.sheet, {shortOne});
            // The texts of the last label, relative to its band, against those printed alone.
            auto lastLabel = [](const ReportDocument &doc, int skip) {
                std::vector<std::pair<QString, double>> out;
                const std::vector<ReportItem> &items = doc.pages[0].items;
                int boxes = 0;
                QPointF origin;
                for (const ReportItem &item : items) {
                    if (item.kind == ItemKind::Box && item.rect.width() > 100 && boxes++ == skip)
                        origin = item.rect.topLeft();
                    if (boxes == skip + 1 && item.kind == ItemKind::Text && !item.text.trimmed().isEmpty())
                        out.push_back({item.text + QStringLiteral(" @%1,%2").arg(item.rect.left() - origin.x(), 0, 'f', 1)
                                                       .arg(item.rect.top() - origin.y(), 0, 'f', 1),
                                       item.font.pointSizeF()});
                }
                return out;
            };
            const ReportDocument a = after.Report().Run();
            const ReportDocument b = alone.Report().Run();
            const int skip = sheet.sheet == LabelSheet::Parcel ? 3 * 2 : 3; // a parcel label has a memo box too
            const auto got = lastLabel(a, skip), want = lastLabel(b, 0);
            ASSERT_FALSE(want.empty());
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].first.toStdString(), want[i].first.toStdString());
                EXPECT_EQ(got[i].second, want[i].second) << got[i].first.toStdString();
            }
        }
    }
}

// The list with both addresses (mode 7): a company line, addresses and a name longer than their
// cells wrap in them and the contact's row grows to hold them; every word inside the row's frame,
// over no other word, every text printed whole; a short contact's row is the lower. In every
// family the user may pick for the list.
TEST_F(Labels, TheAddressListWrapsLongTextsInTheirCellsAndGrowsTheRow)
{
    struct Case
    {
        const char *what;
        QString name, office, add1, add2;
        double height; // 0: taller than designed
    } cases[] = {
        {"everyday", U8("홍길동"), U8("타른상사"), U8("서울시 종로구"), U8("청운동 1-1"), 53},
        {"long company and addresses", U8("알렉산드라 크리스티나 황보"), U8("한국수자원공사 낙동강유역본부 부산경남지역협력센터"),
         U8("서울특별시 영등포구 국제금융로 10 서울국제금융센터 원타워 32층"), U8("3201-1호 (여의도동, 서울국제금융센터)"), 0},
        {"as long as the book holds", U8("알렉산드라 크리스티나 마리아 황보"), U8("한국수자원공사 낙동강유역본부 부산경남지역협력센터"),
         QString(U8("아주긴주소 ")).repeated(10).trimmed(), QString(U8("아주긴주소 ")).repeated(10).trimmed(), 0},
    };
    for (const FontSetting &font : kFontSettings) {
        if (font.SizesAlone())
            continue; // the list keeps its own sizes
        WritePrnSetup(folder, {});
        PickFontsOnTheDialog(font, 0);
        double shortRow = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << font.what);
            ContactRow row = Contact("1", c.name, U8("직"), c.office);
            row.Set("ZIP1", QStringLiteral("98769"));
            row.Set("ADD11", c.add1);
            row.Set("ADD12", c.add2);
            row.Set("ZIP2", QStringLiteral("98768"));
            row.Set("ADD21", U8("부산시 해운대구"));
            row.Set("ADD22", U8("우동 5"));
            if (c.height == 0) {
                row.Set("ADD21", U8("부산광역시 해운대구 센텀중앙로 79 센텀사이언스파크 17층"));
                row.Set("ADD22", U8("1702호 (우동, 센텀사이언스파크)"));
                row.Set("BRANCH", U8("해외영업실 동남아시아팀"));
                row.Set("DUTY", U8("수석전문위원"));
            }
            TContactList list(7, {row}, DefaultContactCaptions(false), U8("고객 리스트(주소 포함))"));
            ExpectEveryTextInsideTheLabel(list.Report(),
                                          {{"name", c.name, true},
                                           {"company", c.office, true},
                                           {"home address", c.add1 + c.add2, true},
                                           {"office address", row["ADD21"] + row["ADD22"], true},
                                           {"title and department", row["DUTY"] + row["BRANCH"], true}},
                                          false, 0, 0, 1);
            const ReportDocument doc = list.Report().Run();
            int boxes = 0;
            for (const ReportItem &item : doc.pages[0].items)
                if (item.kind == ItemKind::Box && boxes++ == 1) {
                    if (c.height > 0)
                        shortRow = item.rect.height();
                    else
                        EXPECT_GT(item.rect.height(), shortRow + 10);
                }
        }
    }
}

// Business cards (modes 6 and 9): a long name, company, department and addresses stay inside
// the card, over no other text, printed whole or, beyond what the card holds, cut visibly, in
// every family the user may pick for them (the cards take the face of the first page, not its
// sizes).
TEST_F(Labels, BusinessCardTextsStayInsideTheCard)
{
    for (const FontSetting &font : kFontSettings) {
        if (font.SizesAlone())
            continue;
        for (const int mode : {6, 9}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << font.what);
            WritePrnSetup(folder, {});
            PickFontsOnTheDialog(font, 0);
            ContactRow row = Contact("1", U8("알렉산드라 크리스티나 황보"), U8("직"), U8("한국수자원공사 낙동강유역본부 부산경남지역협력센터"));
            row.Set("ZIP1", QStringLiteral("98769"));
            row.Set("ADD11", U8("서울특별시 영등포구 국제금융로 10 서울국제금융센터"));
            row.Set("ADD12", U8("원타워 32층 3201-1호"));
            row.Set("BRANCH", U8("해외영업실 동남아시아팀"));
            row.Set("DUTY", U8("수석전문위원"));
            row.Set("CONCERN1", U8("골프"));
            row.Set("CONCERN2", U8("등산"));
            TContactCards cards(mode, {row}, QString());
            ExpectEveryTextInsideTheLabel(cards.Report(),
                                          {{"name", row["NAME"], true},
                                           {"company", row["OFFICE"], true},
                                           {"department and title", row["BRANCH"] + QLatin1Char('/') + row["DUTY"], true},
                                           {"home address", row["ADD11"] + row["ADD12"], mode == 6}},
                                          true, 8, 0, 0, 6.0);
        }
    }
}

// The sender's own label with every field as long as the dialog takes: each word inside the
// label's border, over no other word, printed whole or cut visibly, on both sizes.
TEST_F(Labels, ALongSenderLabelStaysInsideTheLabel)
{
    SenderLabel s;
    s.name = U8("타른윅국제무역상사");      // 18 of 20 bytes
    s.sosok = U8("해외영업본부 동남아시아팀"); // 25 of 30 bytes
    s.jonching = U8("올림드립니다");           // 12 bytes, cut to 10
    s.addr1 = U8("서울특별시 영등포구 국제금융로 10 서울국제금융센터");
    s.addr2 = U8("원타워 32층 3201-1호 (여의도동)");
    s.zipcode = QStringLiteral("98765"); // digits no other text holds
    s.copies = 1;
    for (const FontSetting &font : kFontSettings) {
        if (font.SizesAlone())
            continue;
        for (const int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << font.what);
            WritePrnSetup(folder, kNineRows);
            PickFontsOnTheDialog(font, mode + 1);
            s.mode = mode;
            TSenderLabels labels(s);
            ExpectEveryTextInsideTheLabel(labels.Report(),
                                          {{"name", s.name, true},
                                           {"department", s.sosok, true},
                                           {"honorific", U8("올림드립니"), true},
                                           {"address", s.addr1 + s.addr2, true}},
                                          false, 0);
        }
    }
}

// A sheet of labels whose texts all shrink, from the largest size the settings file takes down
// through every half point to the smallest: ten pages print in about the time they take at the
// sizes set up at first, not a quarter of a second a label (each size of the face measured
// anew for every text, as when the fonts met were forgotten every 64).
TEST_F(Labels, TenPagesAtTheLargestSizesTheSettingsTakePrintAboutAsSoonAsAtTheSizesSetUp)
{
    ContactRows rows;
    for (int i = 0; i < 270; ++i) {
        ContactRow r = Contact(QString::number(i), U8("알렉산드라 크리스티나 마리아 황보%1").arg(i), U8("직"),
                               U8("한국수자원공사 낙동강유역본부 부산경남지역협력센터"));
        r.Set("BRANCH", U8("해외영업실 동남아시아협력팀 제이파트"));
        r.Set("ADD21", QString(U8("아주긴주소 ")).repeated(10).trimmed() + QString::number(i));
        r.Set("ADD22", QString(U8("아주긴주소 ")).repeated(10).trimmed());
        rows.push_back(r);
    }
    qint64 asSetUp = 0;
    for (const FontSetting &font : {kFontSettings[0], kFontSettings[3]}) {
        SCOPED_TRACE(font.what);
        WritePrnSetup(folder, kNineRows + FontSettingLines(font, QStringLiteral("mode1")));
        TAddressLabels labels(LabelSheet::Small, rows);
        QElapsedTimer clock;
        clock.start();
        const ReportDocument doc = labels.Report().Run();
        const qint64 ms = clock.elapsed();
        EXPECT_EQ(doc.pages.size(), 10u);
        if (font.points == 0)
            asSetUp = ms;
        else
            EXPECT_LT(ms, 20 * asSetUp + 1000) << "at the sizes set up at first " << asSetUp << " ms";
    }
}

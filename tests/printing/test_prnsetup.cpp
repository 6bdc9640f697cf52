// prnsetup.ini: defaults, the parcel reset, ranges, titles, the sender label and byte-exact
// round trips.
#include "printing/Unprnsetup.h"

#include "core/settings/Unsettings.h"
#include "core/text/Uncodec.h"

#include "TestSupport.h"

namespace {
QString U(const char *s) { return QString::fromUtf8(s); }

class PrnSetup : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    // The text is written in CP949, the encoding the settings file is kept in, while Bytes()
    // returns the raw content so that tests can compare the file without decoding it.
    void Write(const QString &text) { folder.WriteFile(QStringLiteral("system/prnsetup.ini"), ToCp949(text)); }
    QByteArray Bytes() const { return folder.ReadFile(QStringLiteral("system/prnsetup.ini")); }
    // The flag picks the section to read: true is PRINT_SETUP_NORMAL, the one that saving writes,
    // and false is PRINT_SETUP_DEFAULT.
    PrintLayout Load(bool normal = true)
    {
        PrintLayout l;
        LoadPrintLayout(l, normal);
        return l;
    }
};
} // namespace

TEST_F(PrnSetup, NoFileGivesTheDefaultsWithDesignedLabelHeights)
{
    // Nothing has been written to this test's new folder, so every value below comes from the
    // built-in defaults.
    const PrintLayout l = Load();
    struct Case
    {
        int entry;
        double top, bottom, left, right, space, height;
        // The sizes stand in the order address, office, branch, duty, name, and the array built in
        // the loop must keep that order.
        std::array<int, 5> fonts;
    } cases[] = {
        {0, 15, 15, 15, 15, 1, 22.5, {11, 11, 11, 11, 11}},
        {1, 15, 15, 15, 15, 1, 115, {10, 9, 9, 8, 10}},
        {2, 15, 15, 15, 15, 1, 124, {11, 11, 10, 10, 14}},
        {3, 15, 10, 5, 5, 2, 255, {11, 11, 11, 11, 11}},
        {4, 15, 15, 15, 15, 1, 22.5, {11, 11, 11, 11, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        const PrintLayoutEntry &e = l[size_t(c.entry)];
        EXPECT_EQ(e.pg_top, c.top);
        EXPECT_EQ(e.pg_bottom, c.bottom);
        EXPECT_EQ(e.pg_left, c.left);
        EXPECT_EQ(e.pg_right, c.right);
        EXPECT_EQ(e.lab_space, c.space);
        EXPECT_EQ(e.lab_height, c.height);
        EXPECT_EQ((std::array<int, 5>{e.font_size_addr, e.font_size_office, e.font_size_branch, e.font_size_duty,
                                      e.font_size_name}),
                  c.fonts);
        EXPECT_TRUE(e.lab_box);
        EXPECT_EQ(e.zipcode_position, 4);
        EXPECT_EQ(e.skip_labels, 1);
        EXPECT_EQ(e.jonching_office, U("귀하"));
        EXPECT_EQ(e.lab_font_name, U("굴림체"));
        EXPECT_EQ(e.prn_bottom_txt, U("출력: 고객관리 프로그램"));
        EXPECT_FALSE(e.font_bold);
        EXPECT_FALSE(e.no_officeinfo);
        EXPECT_TRUE(e.name_space);
    }
}

TEST_F(PrnSetup, ParcelEntryKeepsATallLabelAndResetsAShortOneInBothSections)
{
    // All six values differ from the parcel defaults, so a reset of any one of them shows. The %1
    // for the height stays open until each write.
    const QString block = QStringLiteral(
        "mode3_pg_top=20\r\nmode3_pg_bottom=21\r\nmode3_pg_left=7\r\nmode3_pg_right=8\r\n"
        "mode3_lab_space=3\r\nmode3_lab_height=%1\r\n");
    for (const char *section : {"PRINT_SETUP_NORMAL", "PRINT_SETUP_DEFAULT"}) {
        const bool normal = QLatin1String(section) == QLatin1String("PRINT_SETUP_NORMAL");
        SCOPED_TRACE(section);
        // The section name and the height are filled in separately before the pieces are joined;
        // one arg() over the joined text would put the section name into the height as well.
        Write(QStringLiteral("[%1]\r\n").arg(QLatin1String(section)) + block.arg(QStringLiteral("120")));
        PrintLayoutEntry e = Load(normal)[3];
        EXPECT_EQ((std::array<double, 6>{e.pg_top, e.pg_bottom, e.pg_left, e.pg_right, e.lab_space, e.lab_height}),
                  (std::array<double, 6>{20, 21, 7, 8, 3, 120}));
        // A height of 99.9 counts as short and resets all six values to 15, 10, 5, 5, 2 and 255,
        // not the height alone. With 120 above, everything was kept.
        Write(QStringLiteral("[%1]\r\n").arg(QLatin1String(section)) + block.arg(QStringLiteral("99.9")));
        e = Load(normal)[3];
        EXPECT_EQ((std::array<double, 6>{e.pg_top, e.pg_bottom, e.pg_left, e.pg_right, e.lab_space, e.lab_height}),
                  (std::array<double, 6>{15, 10, 5, 5, 2, 255}));
    }
}

TEST_F(PrnSetup, ValuesAreReadTolerantlyAndBroughtIntoRange)
{
    struct Case
    {
        const char *line;
        // Two rules are at work. Text that is no number gives the default, as abc gives 15 and an
        // empty height 124. A number outside the range is moved to the nearest limit: -5.5 becomes
        // 0, and start position 30 becomes 27 for entry 1.
        std::function<bool(const PrintLayout &)> check;
    } cases[] = {
        {"mode1_lab_box=0", [](const PrintLayout &l) { return !l[1].lab_box; }},
        {"mode1_lab_box=7", [](const PrintLayout &l) { return l[1].lab_box; }},
        {"mode1_pg_top=abc", [](const PrintLayout &l) { return l[1].pg_top == 15; }},
        {"mode1_pg_top=12.5", [](const PrintLayout &l) { return l[1].pg_top == 12.5; }},
        {"mode1_pg_left=-5.5", [](const PrintLayout &l) { return l[1].pg_left == 0; }},
        {"mode1_pg_right=900", [](const PrintLayout &l) { return l[1].pg_right == kMaxMarginMm; }},
        {"mode1_lab_height=0", [](const PrintLayout &l) { return l[1].lab_height == kMinLabelHeight; }},
        {"mode2_lab_height=", [](const PrintLayout &l) { return l[2].lab_height == 124; }},
        {"mode1_skip_labels=0", [](const PrintLayout &l) { return l[1].skip_labels == 1; }},
        {"mode1_skip_labels=30", [](const PrintLayout &l) { return l[1].skip_labels == 27; }},
        {"mode2_skip_labels=17", [](const PrintLayout &l) { return l[2].skip_labels == 16; }},
        {"mode3_skip_labels=12", [](const PrintLayout &l) { return l[3].skip_labels == 8; }},
        {"mode1_font_size_name=0", [](const PrintLayout &l) { return l[1].font_size_name == kMinFontSize; }},
        {"mode1_font_size_addr=99", [](const PrintLayout &l) { return l[1].font_size_addr == kMaxFontSize; }},
        {"mode0_zipcode_position=7", [](const PrintLayout &l) { return l[0].zipcode_position == 4; }},
        {"mode1_lab_space=-1", [](const PrintLayout &l) { return l[1].lab_space == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The file is replaced for each case and holds a single key, so no earlier case can
        // influence the result.
        Write(QStringLiteral("[PRINT_SETUP_NORMAL]\r\n%1\r\n").arg(QLatin1String(c.line)));
        EXPECT_TRUE(c.check(Load()));
    }
}

TEST_F(PrnSetup, LongHandEditedTextsAreCutOnACharacterBoundary)
{
    // 19 usable bytes: nine syllables and one half would be 19; the cut keeps nine (18 bytes).
    Write(U("[PRINT_SETUP_NORMAL]\r\nmode0_jonching_office=가나다라마바사아자차카\r\n"));
    // The input has eleven syllables, 22 bytes in CP949. The tenth would take bytes 19 and 20, so
    // it is dropped whole instead of leaving half a character.
    EXPECT_EQ(Load()[0].jonching_office, U("가나다라마바사아자"));
}

TEST_F(PrnSetup, SaveThenLoadRoundTripsAndASecondSaveChangesNoByte)
{
    PrintLayout l = Load();
    // The changes touch all five entries and each kind of value: texts, fractional and whole
    // numbers, and a flag.
    l[0].prn_bottom_txt = U("출력: 타른윅 사무소");
    l[1].pg_top = 12.5;
    l[1].lab_height = 113;
    l[2].font_bold = true;
    l[3].jonching_office = U("님께");
    l[4].skip_labels = 5;
    l[4].lab_font_name = U("바탕체");
    SavePrintLayout(l);
    const QByteArray first = Bytes();
    EXPECT_TRUE(first.contains(ToCp949(U("mode3_jonching_office=님께"))));
    EXPECT_TRUE(first.contains(QByteArray("mode0_jonching_office=\xB1\xCD\xC7\xCF"))); // "귀하" in CP949
    EXPECT_TRUE(first.contains("mode1_pg_top=12.5"));
    // This height was not changed, so finding it shows that a save writes the defaults out too,
    // not just what differs from them.
    EXPECT_TRUE(first.contains("mode0_lab_height=22.5"));
    // Saving writes the normal section and must not create the default one.
    EXPECT_FALSE(first.contains("PRINT_SETUP_DEFAULT"));
    const PrintLayout back = Load();
    EXPECT_EQ(back, l);
    SavePrintLayout(back);
    EXPECT_EQ(Bytes(), first);
}

TEST_F(PrnSetup, LoadingAndSavingAHandWrittenFileKeepsItByteForByte)
{
    // Spellings of our own (trailing zeros, case of keys, comments, a default section) stay.
    const QByteArray original = ToCp949(U(
        "; layouts\r\n[PRINT_SETUP_DEFAULT]\r\nmode1_pg_top=9\r\n\r\n[print_setup_normal]\r\n"
        "MODE0_PG_TOP=15.0\r\nmode0_pg_left=015\r\nmode1_lab_height=113.00\r\nmode1_lab_box=1\r\n"
        "mode0_jonching_office=귀하\r\nmode2_font_size_name=14\r\n"));
    // The original goes in as raw bytes. Its normal section comes last, so keys added to it can
    // follow at the end of the file, which is what the startsWith check below depends on.
    folder.WriteFile(QStringLiteral("system/prnsetup.ini"), original);
    const PrintLayout l = Load();
    EXPECT_EQ(l[1].lab_height, 113);
    // The values are equal to those just read, so the save must leave spellings such as 15.0, 015
    // and 113.00 alone, and must find the section and keys despite their different case.
    SavePrintLayout(l);
    const QByteArray after = Bytes();
    // Every line that was there stays as it was; the missing keys follow.
    EXPECT_TRUE(after.startsWith(original)) << after.toStdString();
    EXPECT_TRUE(after.contains("mode4_name_space=1"));
    // Saving again is a no-op at byte level, and the factory section is untouched.
    SavePrintLayout(Load());
    EXPECT_EQ(Bytes(), after);
    EXPECT_EQ(Load(false)[1].pg_top, 9);
}

TEST_F(PrnSetup, RangeCheckOfTheDialogNamesTheFault)
{
    PrintLayoutEntry e = DefaultPrintLayoutEntry(1);
    // An empty message means that no fault was found; the default entry has to pass so that each
    // case below fails through its own change alone.
    EXPECT_TRUE(CheckPrintLayoutEntry(e, 1).isEmpty());
    struct Case
    {
        const char *name;
        // Loading corrects a value silently, but this check reports it. Start position 28 is one
        // past the 27 that loading allows for entry 1.
        std::function<void(PrintLayoutEntry &)> change;
        const char *word;
    } cases[] = {
        {"negative margin", [](PrintLayoutEntry &x) { x.pg_left = -5.5; }, "여백"},
        {"zero height", [](PrintLayoutEntry &x) { x.lab_height = 0; }, "라벨높이"},
        {"start past the sheet", [](PrintLayoutEntry &x) { x.skip_labels = 28; }, "시작위치"},
        {"tiny font", [](PrintLayoutEntry &x) { x.font_size_duty = 2; }, "폰트크기"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the valid entry, so faults do not add up.
        PrintLayoutEntry x = e;
        c.change(x);
        EXPECT_TRUE(CheckPrintLayoutEntry(x, 1).contains(U(c.word)));
    }
}

TEST_F(PrnSetup, TitlesKeepTheirBlanksAndRoundTrip)
{
    PrintTitles t;
    LoadPrintTitles(t);
    // Runs of blanks and the odd second bracket in title 7 belong to the texts; reading must
    // neither collapse nor tidy them.
    EXPECT_EQ(t.titles[0], U("등록자 상세 리스트    ( 3명씩 )"));
    EXPECT_EQ(t.titles[1], U("전화번호 및  FAX 번호만    출력"));
    EXPECT_EQ(t.titles[7], U("고객 리스트(주소 포함))"));
    EXPECT_EQ(t.titles[10], U("등록자 상세 리스트    ( 1명씩 )"));
    t.titles[1] = U("전화  목록");
    SavePrintTitles(t);
    const QByteArray bytes = Bytes();
    // Title 0 was not edited and is still written, as the first key after the section line.
    EXPECT_TRUE(bytes.contains(ToCp949(U("[PRN_TITLE]\r\nmode0_prn_title=등록자 상세 리스트    ( 3명씩 )\r\n"))));
    PrintTitles back;
    LoadPrintTitles(back);
    EXPECT_EQ(back.titles, t.titles);
    SavePrintTitles(back);
    EXPECT_EQ(Bytes(), bytes);
}

TEST_F(PrnSetup, SenderLabelDefaultsFromTheUserAndRoundTrips)
{
    UserSettings user;
    user.name = U("타른윅상사");
    user.addr1 = U("서울 중구");
    user.addr2 = U("1층");
    SenderLabel s;
    LoadSenderLabel(s, user);
    // The name and both address lines come from the user settings; the other fields have fixed
    // defaults, with postcode 000-000, mode 0 and one copy.
    EXPECT_EQ(s, (SenderLabel{U("타른윅상사"), U("서울 중구"), U("1층"), QString(), U("보냄"),
                              QStringLiteral("000-000"), 0, 1}));
    s.mode = 1;
    s.copies = 12;
    s.zipcode = QStringLiteral("123456");
    SaveSenderLabel(s);
    const QByteArray bytes = Bytes();
    EXPECT_TRUE(bytes.contains(ToCp949(U("[PRINT_MY_LABEL]\r\ndm_name=타른윅상사\r\n"))));
    // The key really is spelled dm_copys, and it must directly follow dm_mode in the file.
    EXPECT_TRUE(bytes.contains("dm_mode=1\r\ndm_copys=12"));
    SenderLabel back;
    // Empty user settings make sure that the name and address are read from the file and not
    // filled in from the user again.
    LoadSenderLabel(back, UserSettings());
    EXPECT_EQ(back, s);
}

// The embedded browser and its site list: which addresses a page may open, the address
// history, the bars by page mode, a local page loaded by the real web engine offscreen, and
// the site list on a real database with its passwords masked in the list and the print.
#include "office/browser/Unbrowseoption.h"
#include "office/browser/Unbrowserview.h"
#include "office/browser/Unmainbrowse.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "core/text/Uncodec.h"
#include "core/ui/Undbedit.h"

#include "TestSupport.h"
#include "DesktopFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <memory>
#include <optional>

namespace {

// Decodes a UTF-8 literal, which the Korean texts here need. Read as Latin-1, each byte would
// become a character of its own and the comparisons with the program's texts would fail.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One typed address and the page expected for it. `what` labels the case in the test's name and in
// failure messages, so two rows should not share a label.
struct UrlCase
{
    const char *what;
    const char *typed;
    const char *page;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UrlCase. Without it a failing case would be printed as the raw bytes of its three pointers.
void PrintTo(const UrlCase &c, std::ostream *os)
{
    *os << c.what;
}

class BrowserUrlTest : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(BrowserUrlTest, PageOfATypedAddress)
{
    // PageUrl is called on the class, so these cases need neither a window nor a data module. Both
    // sides are compared as text, which shows a changed scheme or query directly in the failure.
    EXPECT_EQ(TfrmMainBrowse::PageUrl(QString::fromUtf8(GetParam().typed)).toString(), QString::fromUtf8(GetParam().page));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BrowserUrlTest,
    ::testing::Values(UrlCase{"empty", "", "about:blank"}, UrlCase{"five characters", "ab.kr", "about:blank"},
                      UrlCase{"six characters", "abc.kr", "about:blank"},
                      UrlCase{"web page", "https://example.com/a?b=1", "https://example.com/a?b=1"},
                      UrlCase{"bare host", "www.example.com", "http://www.example.com"},
                      UrlCase{"script", "javascript:alert(1)", "about:blank"},
                      UrlCase{"data", "data:text/html,<b>x</b>", "about:blank"},
                      UrlCase{"ftp", "ftp://files.example.com", "about:blank"},
                      UrlCase{"local file", "file:///tmp/page.html", "file:///tmp/page.html"},
                      UrlCase{"mail", "mailto:office@example.com", "mailto:office@example.com"}),
    NameFromWhat());

class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<TempProgramFolder>();
        dm = std::make_unique<TDm>();
    }
    // Takes things down in the reverse order of SetUp. The window goes first because it shows
    // pages that lie in the folder and follows settings held by the data module.
    void TearDown() override
    {
        window.reset();
        dm.reset();
        folder.reset();
    }
    // Shows a window in the given page mode, with a text view unless the caller brings another.
    // The window takes over the view, so a caller must not delete one it has passed in. PageMode
    // is set before show, so the bars are already right at the first showing. A second call
    // replaces the window, and the reference returned by the call before it is then dead.
    TfrmMainBrowse &Open(int mode, TBrowserView *view = nullptr)
    {
        window = std::make_unique<TfrmMainBrowse>(nullptr, view ? view : CreateTextBrowserView(nullptr));
        window->PageMode = mode;
        window->resize(800, 600);
        window->show();
        return *window;
    }
    // Writes a small page into the test folder and returns its file address as text, in the form
    // the address box is compared with. The charset line has to match toUtf8, or an engine could
    // show the Korean text garbled.
    QString WritePage(const QString &name, const QString &body)
    {
        folder->WriteFile(name, (QStringLiteral("<html><head><meta charset=\"utf-8\"><title>t</title></head><body>") + body
                                 + QStringLiteral("</body></html>"))
                                    .toUtf8());
        return QUrl::fromLocalFile(folder->File(name)).toString();
    }
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TDm> dm;
    std::unique_ptr<TfrmMainBrowse> window;
};

TEST_F(BrowserTest, GoAndEnterFillTheHistoryByTheirRules)
{
    TfrmMainBrowse &w = Open(3);
    w.cbUrl->setEditText(QStringLiteral("ab.kr"));
    // Go on an address that is too short opens the blank page and leaves the history empty. Enter
    // on the same text, further down, does list it. The text is set again in between, so that
    // Enter works on a known text whatever Go left in the box.
    w.sbGoClick();
    EXPECT_EQ(w.CurrentUrl().toString(), QStringLiteral("about:blank"));
    EXPECT_EQ(w.cbUrl->count(), 0);
    EXPECT_EQ(dm->BrowseSettings.start_page, QStringLiteral("about:blank"));
    w.cbUrl->setEditText(QStringLiteral("ab.kr"));
    QTest::keyClick(w.cbUrl->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(w.cbUrl->count(), 1);
    EXPECT_EQ(w.cbUrl->itemText(0), QStringLiteral("ab.kr"));

    const QString page = WritePage(QStringLiteral("one.html"), U("첫 페이지"));
    w.cbUrl->setEditText(page);
    w.sbGoClick();
    EXPECT_EQ(w.cbUrl->count(), 2);
    EXPECT_EQ(w.CurrentUrl().toString(), page);
    EXPECT_EQ(w.cbUrl->currentText(), page);

    // Mail goes to the desktop's mail program.
    QUrl mailed;
    // Stands in for the desktop's mail program, so no real one is started. The window belongs to
    // the fixture and outlives `mailed`, so nothing may trigger this hook after the test body has
    // ended.
    w.openMail = [&](const QUrl &url) { mailed = url; };
    w.tbMail->click();
    EXPECT_EQ(mailed.scheme(), QStringLiteral("mailto"));
}

TEST_F(BrowserTest, BarsFollowThePageMode)
{
    struct Case
    {
        int mode;
        int showUrl;
        bool links, bars, url;
    } cases[] = {{0, 1, false, false, false}, {1, 1, false, true, false}, {2, 1, false, true, false},
                 {3, 0, true, true, false},   {3, 1, true, true, true},   {4, 1, false, false, false},
                 {5, 1, true, true, true},    {7, 1, true, true, true}};
    // The address bar needs both its mode and the setting: mode 3 shows it with show_url 1 and
    // hides it with 0, while modes 1 and 2 hide it even with 1. Modes 0 and 4 show no bars at all.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Set before the window is made, so that its construction and its first showing both see
        // the value of this case.
        dm->BrowseSettings.show_url = c.showUrl;
        TfrmMainBrowse &w = Open(c.mode);
        EXPECT_EQ(w.sbHome->isVisible(), c.links);
        EXPECT_EQ(w.sbNews->isVisible(), c.links);
        EXPECT_EQ(w.pnMenu->isVisible(), c.bars);
        EXPECT_EQ(w.pnGopage->isVisible(), c.bars);
        EXPECT_EQ(w.pnUrl->isVisible(), c.url);
    }
}

// Whether the web engine's libraries are in this process.
bool WebEngineMapped()
{
    // Linux lists the files mapped into the process here, with their paths, so a loaded library
    // shows up by its name. If the list can't be opened the answer is false, the same as for an
    // engine that isn't loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Tells whether the module's file lies in the program folder, a path fixed when the test was
// compiled. It loads nothing, so it can serve as the expected value for what CreateBrowserView
// really did.
bool WebEngineModuleBuilt()
{
    return QFile::exists(QStringLiteral(TARNWICK_PROGRAM_DIR "/tarnwick_webengine.so"));
}

TEST(BrowserModule, TheEngineIsLoadedWithTheFirstBrowserViewOnly)
{
    // The engine reads both variables when it starts, so they have to be set before the first
    // browser view is made. Later changes would have no effect in this process.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // ctest runs every test in a process of its own; a run of the whole program has made
    // browser views before this one.
    if (WebEngineMapped())
        GTEST_SKIP() << "a browser view was made earlier in this process";
    // The text view comes first because the order is what is tested: once the engine is mapped it
    // would show for both views, and nothing could be said about the text view.
    std::unique_ptr<TBrowserView> text(CreateTextBrowserView(nullptr));
    EXPECT_FALSE(WebEngineMapped());
    std::unique_ptr<TBrowserView> view(CreateBrowserView(nullptr));
    // Comparing two truth values covers both builds with one line. With the module present the
    // view must be the web engine's; without it, CreateBrowserView has to fall back to another
    // view and leave the engine out of the process.
    EXPECT_EQ(view->Engine() == QLatin1String("webengine"), WebEngineModuleBuilt());
    EXPECT_EQ(WebEngineMapped(), WebEngineModuleBuilt());
}

TEST_F(BrowserTest, WebEngineLoadsALocalPageOffscreen)
{
    // The engine runs without its sandbox and with software rendering here.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    TBrowserView *view = CreateBrowserView(nullptr);
    if (view->Engine() != QLatin1String("webengine")) {
        // Deleted by hand because no window has taken the view over yet, and both macros below
        // return from the test.
        delete view;
        // A module that was built must load.
        ASSERT_FALSE(WebEngineModuleBuilt()) << "the web engine module did not load";
        GTEST_SKIP() << "built without Qt WebEngine";
    }
    TfrmMainBrowse &w = Open(3, view);
    const QString first = WritePage(QStringLiteral("first.html"), U("<p>업무 자료실</p><a href=\"second.html\">다음</a>"));
    const QString second = WritePage(QStringLiteral("second.html"), U("<p>두번째 페이지</p>"));
    // The engine answers later, and once more when the page goes: the answer is kept where
    // it outlives the test. One question at a time: each one waits in the page's process
    // behind those before it, so asking on every turn of the wait let the answers fall
    // further and further behind the page.
    auto pageText = [&] {
        auto answer = std::make_shared<std::optional<QString>>();
        view->PageText([answer](const QString &t) { *answer = t; });
        // After 30 seconds without an answer the result is an empty text, which holds none of the
        // expected words, so the outer wait simply asks again. The optional keeps an empty page
        // apart from an answer that hasn't come.
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, 30000))
            return QString();
        return **answer;
    };
    w.Navigate(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageText().contains(U("업무 자료실")); }, 90000));
    // The address box and the stop button are waited for on their own, since they may change later
    // than the page's text becomes readable.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.cbUrl->currentText() == first; }, 30000)) << w.cbUrl->currentText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.tbStop->isEnabled(); }, 30000));

    w.Navigate(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageText().contains(U("두번째 페이지")); }, 90000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.cbUrl->currentText() == second; }, 30000)) << w.cbUrl->currentText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tbBack->isEnabled(); }, 30000));
    // tbBefore leads forward again: it is disabled while the newest page is shown and becomes
    // enabled once tbBack has gone back to the first one.
    EXPECT_FALSE(w.tbBefore->isEnabled());
    w.tbBack->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageText().contains(U("업무 자료실")); }, 90000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tbBefore->isEnabled(); }, 30000));
}

// Whether a GL driver (Mesa's, and with software rendering its LLVM compiler) is in this
// process.
bool GlDriverMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = maps.readAll();
    // One of the names is enough, since which files Mesa brings in depends on how it was built and
    // on the renderer it picks.
    return all.contains("_dri.so") || all.contains("libLLVM") || all.contains("libgallium");
}

// On an X server, as an office's desktop runs the program: the start brings no GL driver in,
// and the first browser view brings it and shows a page. The test runs itself again as a
// child on its own Xvfb, since this process draws offscreen.
TEST_F(BrowserTest, OnAnXServerTheGlDriverComesWithTheFirstBrowserViewAndThePageShows)
{
    // The variable tells the two roles of this body apart. The parent sets it for its child; the
    // child runs this block and returns, so it doesn't start a child of its own.
    if (qEnvironmentVariableIsSet("TARNWICK_BROWSER_ON_X")) {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        Open(3);
        QTest::qWait(200);
        EXPECT_FALSE(GlDriverMapped()) << "a GL driver was loaded before any browser view";
        window.reset();
        TBrowserView *view = CreateBrowserView(nullptr);
        ASSERT_EQ(view->Engine(), QStringLiteral("webengine"));
        TfrmMainBrowse &w = Open(3, view);
        const QString page = WritePage(QStringLiteral("x.html"), U("<p>업무 자료실</p>"));
        w.Navigate(page);
        // Shared with the callbacks, because an answer may still arrive after the wait has ended.
        auto answer = std::make_shared<QString>();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                view->PageText([answer](const QString &t) { *answer = t; });
                QTest::qWait(200);
                return answer->contains(U("업무 자료실"));
            },
            90000));
        EXPECT_TRUE(GlDriverMapped());
        return;
    }
    if (!WebEngineModuleBuilt())
        GTEST_SKIP() << "needs the web engine module";
    // Only the sandbox is off (the tests may run as root); the engine draws as it chooses.
    const TestOnXvfb run = RunTestOnXvfb(
        QStringLiteral("BrowserTest.OnAnXServerTheGlDriverComesWithTheFirstBrowserViewAndThePageShows"),
        {{QStringLiteral("TARNWICK_BROWSER_ON_X"), QStringLiteral("1")},
         {QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1")},
         {QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString()}},
        180000);
    if (!run.skipped.isEmpty())
        GTEST_SKIP() << run.skipped.toStdString();
    ASSERT_TRUE(run.failed.isEmpty()) << run.failed.toStdString() << "\n" << run.output.constData();
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    // Exit code 0 is not enough: GoogleTest also returns it when the filter matches no test or
    // when the test was skipped. One passed test proves that the child really ran.
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.constData();
}

// ---------------------------------------------------------------------------------------
// The site list.

class SiteListTest : public DataModuleTest
{
protected:
    // The base class comes first, since it prepares the database and `dm`. B1 has all columns
    // filled, while B2 has just an address, so its other columns are NULL and it serves as the
    // site without a password.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        LoadUserSettings(dm->UserSettings);
        LoadBrowseSettings(dm->BrowseSettings);
        Exec(QStringLiteral("INSERT INTO BROWSE (OID, GUBUN1, WWW, IP, ID, PWD, DOC) VALUES ('B1', ?, ?, ?, ?, ?, ?)"),
             {U("은행"), QStringLiteral("https://bank.example.com"), QStringLiteral("10.0.0.1"), QStringLiteral("office"),
              QStringLiteral("s3cret!"), U("법인 계좌")});
        Exec(QStringLiteral("INSERT INTO BROWSE (OID, WWW) VALUES ('B2', ?)"), {QStringLiteral("https://tax.example.com")});
    }
};

TEST_F(SiteListTest, PasswordsAreMaskedInListAndPrintUntilShown)
{
    TfrmBrowseoption dialog;
    ASSERT_EQ(dialog.model->rowCount(), 2);
    const QModelIndex pwd = dialog.model->index(0, 4);
    EXPECT_EQ(dialog.model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Password"));
    EXPECT_EQ(dialog.model->data(pwd).toString(), SiteListModel::Mask());
    EXPECT_EQ(dialog.model->data(dialog.model->index(1, 4)).toString(), QString()); // none stored
    EXPECT_EQ(dialog.DBEdit5->echoMode(), QLineEdit::Password);
    QTextDocument print;
    // The print is built once masked and once with the box ticked, into the same document. The
    // mask has a fixed look in the print, and the login name beside it stays readable.
    dialog.BuildPrint(print);
    EXPECT_FALSE(print.toPlainText().contains(QStringLiteral("s3cret!")));
    EXPECT_TRUE(print.toPlainText().contains(QStringLiteral("office / ******")));
    EXPECT_TRUE(print.toPlainText().contains(QStringLiteral("https://bank.example.com")));

    dialog.cbShowPwd->setChecked(true);
    EXPECT_EQ(dialog.model->data(pwd).toString(), QStringLiteral("s3cret!"));
    EXPECT_EQ(dialog.DBEdit5->echoMode(), QLineEdit::Normal);
    dialog.BuildPrint(print);
    EXPECT_TRUE(print.toPlainText().contains(QStringLiteral("office / s3cret!")));
}

TEST_F(SiteListTest, AddressIsRequiredAndEscDropsANewSite)
{
    TfrmBrowseoption dialog;
    dialog.show();
    dialog.bcmdAppendClick();
    ASSERT_EQ(dialog.fqrBrowse->GetState(), SqlDataSet::State::Insert);
    EXPECT_FALSE(dialog.bcmdAppend->isEnabled());
    EXPECT_TRUE(dialog.bcmdSave->isEnabled());
    dialog.DBEdit4->setText(QStringLiteral("me"));
    // A site with a login but no address is refused, and the row stays in Insert so the typed text
    // isn't lost. Escape then drops the row, and the table still has its two sites.
    EXPECT_FALSE(dialog.bcmdSaveClick());
    EXPECT_EQ(messages.value(0), U("필수항목입력이빠졌습니다. 다시 입력해 주세요"));
    EXPECT_EQ(dialog.fqrBrowse->GetState(), SqlDataSet::State::Insert);
    QTest::keyClick(dialog.DBEdit4, Qt::Key_Escape);
    EXPECT_EQ(dialog.fqrBrowse->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BROWSE")).toInt(), 2);

    dialog.bcmdAppendClick();
    dialog.DBEdit2->setText(QStringLiteral("https://new.example.com"));
    dialog.DBEdit5->setText(QStringLiteral("pw"));
    ASSERT_TRUE(dialog.bcmdSaveClick());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PWD FROM BROWSE WHERE WWW = 'https://new.example.com'")).toString(),
              QStringLiteral("pw"));

    // The delete asks first.
    answer = false;
    dialog.bcmdDeleteClick();
    // The first question recorded in the whole test is the one about deleting, so neither Escape
    // nor the save before it has asked anything.
    EXPECT_EQ(questions.value(0), U("선택하신 자료를 삭제하겠습니까?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BROWSE")).toInt(), 3);
}

TEST_F(SiteListTest, AddressOfTheOpenBrowserStartsARowOnAnEmptyList)
{
    Exec(QStringLiteral("DELETE FROM BROWSE"));
    folder->WriteFile(QStringLiteral("page.html"), QByteArray("<html><body>x</body></html>"));
    TfrmMainBrowse browser(nullptr, CreateTextBrowserView(nullptr));
    browser.Navigate(QUrl::fromLocalFile(folder->File(QStringLiteral("page.html"))).toString());
    TfrmBrowseoption dialog;
    // The dialog isn't handed the browser; it finds the open window by itself, so `browser` has to
    // be alive here. With no row to fill, it starts a new one and puts the address in.
    dialog.sbGeturlClick();
    EXPECT_EQ(dialog.fqrBrowse->GetState(), SqlDataSet::State::Insert);
    EXPECT_EQ(dialog.DBEdit2->text(), QUrl::fromLocalFile(folder->File(QStringLiteral("page.html"))).toString());

    // Ticking the address bar shows it in the open browser at once.
    browser.show();
    dialog.cbUrlview->click();
    // Compared with the box instead of a fixed value, so the check holds whichever state the box
    // started in. The browser has to be shown first, because a child of a hidden window is never
    // visible.
    EXPECT_EQ(dm->BrowseSettings.show_url, dialog.cbUrlview->isChecked() ? 1 : 0);
    EXPECT_EQ(browser.pnUrl->isVisible(), dialog.cbUrlview->isChecked());
}

TEST_F(SiteListTest, GoStartsTheConfiguredProgramWithTheAddressAsOneArgument)
{
    const QString dir = folder->File(QStringLiteral("web tools"));
    QDir().mkpath(dir);
    const QString program = dir + QStringLiteral("/my browser.sh");
    const QString out = folder->File(QStringLiteral("args.txt"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes each argument in brackets of its own, so a split address would show as several pairs.
    // The "$@" in quotes keeps the arguments as they were passed, and arg() replaces %1 but leaves
    // the %s of printf alone.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '%1'; done\n").arg(out).toUtf8());
    // Closed before it is run: the text may still be in the buffer, and Linux refuses to execute a
    // file that is open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    dm->UserSettings.tb_link[2] = program;

    TfrmBrowseoption dialog;
    ASSERT_TRUE(dialog.fqrBrowse->Locate(QStringLiteral("OID"), QStringLiteral("B1")));
    dialog.fqrBrowse->Edit();
    dialog.DBEdit2->setText(QStringLiteral("a.kr "));
    EXPECT_FALSE(dialog.sbGoClick());
    // Spaces, a semicolon and something that looks like an option must arrive as part of one
    // argument, which holds only if no shell reads the address. The folder and the program have
    // spaces in their names for the same reason.
    dialog.DBEdit2->setText(QStringLiteral("https://x.example.com/?q=1 --flag; rm -rf"));
    EXPECT_TRUE(dialog.sbGoClick());
    QByteArray content;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile f(out);
            if (f.open(QIODevice::ReadOnly))
                content = f.readAll();
            return content.endsWith(']');
        },
        10000));
    EXPECT_EQ(QString::fromUtf8(content), QStringLiteral("[https://x.example.com/?q=1 --flag; rm -rf]"));
}

TEST_F(SiteListTest, LinkSettingsAreWrittenOnlyByClose)
{
    dm->BrowseSettings.www_news = QStringLiteral("http://news.old");
    SaveBrowseSettings(dm->BrowseSettings);
    // A missing factory file gives empty links.
    QString home = QStringLiteral("x"), news = QStringLiteral("x");
    // The pointers left null are links the caller doesn't want. The "x" set beforehand shows that
    // the function really writes an empty text and doesn't just leave the variable alone.
    LoadBrowseDefaults(&home, nullptr, &news, nullptr, nullptr);
    EXPECT_TRUE(home.isEmpty());
    EXPECT_TRUE(news.isEmpty());
    folder->WriteFile(QStringLiteral("system/browse_def.ini"),
                      "[WEB_LINK]\r\nwww_home=http://home.example\r\nwww_news=http://news.example\r\n");
    {
        // Factory links, then the window's own close: nothing is kept.
        TfrmBrowseoption dialog;
        dialog.sbDefaultClick();
        EXPECT_EQ(dialog.edNews->text(), QStringLiteral("http://news.example"));
        // The factory file has no entry for this link, so the button leaves the field empty.
        EXPECT_TRUE(dialog.edTv->text().isEmpty());
        dialog.close();
    }
    EXPECT_EQ(dm->BrowseSettings.www_news, QStringLiteral("http://news.old"));
    {
        TfrmBrowseoption dialog;
        dialog.sbDefaultClick();
        dialog.BitBtn3->click();
    }
    EXPECT_EQ(dm->BrowseSettings.www_news, QStringLiteral("http://news.example"));
    // Read back into a fresh object, so the check covers what was stored and not just the settings
    // in memory.
    BrowseSettings reread;
    LoadBrowseSettings(reread);
    EXPECT_EQ(reread.www_news, QStringLiteral("http://news.example"));
}

TEST_F(SiteListTest, CategoriesComeFromTheirFileAndAMissingFileIsEmpty)
{
    EXPECT_TRUE(LoadUrlCategories().isEmpty());
    // The file is in code page 949, not UTF-8. It has four lines, one of them empty; the empty one
    // is dropped, so three categories remain.
    folder->WriteFile(QStringLiteral("system/urlgubun.dbd"), ToCp949(U("은행\r\n관공서\r\n\r\n쇼핑\r\n")));
    EXPECT_EQ(LoadUrlCategories(), (QStringList{U("은행"), U("관공서"), U("쇼핑")}));
    TfrmBrowseoption dialog;
    EXPECT_EQ(dialog.dbcbGubun1->count(), 3);
    // Filling the list started no change of the row.
    EXPECT_EQ(dialog.fqrBrowse->GetState(), SqlDataSet::State::Browse);
}

} // namespace

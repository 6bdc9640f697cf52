// The main window's menus: hand-overs to sibling programs (a real program of the program
// folder started with its parameter, the window closing without the question; a missing one
// said and the window kept), the restructure marker, the firewall item, and the items whose
// dialogs are not there yet staying disabled.
#include "TestSupport.h"

#include "core/data/Undm.h"
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unlistwindow.h"
#include "core/ui/Unmessage.h"

#include <QAction>
#include <QFile>
#include <QSettings>
#include <QTest>

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class MenuTest : public ::testing::Test
{
protected:
    // The temporary folder and the settings path are set before TDm and the window are
    // constructed, so anything these read while being built comes from there. The sinks are also
    // installed before the window exists. The three window hooks can only be assigned afterwards,
    // so the constructor runs without them.
    void SetUp() override
    {
        folder = std::make_unique<TempProgramFolder>();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, registryDir.path());
        dm = std::make_unique<TDm>();
        dm->connectErrorNotice = [] {};
        SetMessageSink([this](const QString &text) { messages.append(text); });
        SetQuestionAnswerer([](const QString &) { return false; });
        window = std::make_unique<TfrmAddrmain>();
        window->onRemovableDrive = [] { return false; };
        window->isInternetConnected = [] { return false; };
        window->clockNow = [] { return QDateTime(QDate(2024, 5, 20), QTime(9, 0, 0)); };
    }
    void TearDown() override
    {
        // The window goes first, while the sinks and dm still exist for anything its destruction
        // triggers. The message sink captures this fixture, so it must be cleared before the
        // fixture dies. Resetting an empty pointer is harmless.
        window.reset();
        SetMessageSink({});
        SetQuestionAnswerer({});
        dm.reset();
        folder.reset();
    }
    // A sibling program of the program folder that writes its arguments into a file.
    void AddSibling(const QString &name)
    {
        // The script finds its own folder through $0, so the working directory of the caller does
        // not matter. Mossgate started with BACKUP leaves the line BACKUP in Mossgate.args beside
        // itself.
        folder->WriteFile(name, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/" + name.toUtf8() + ".args\"\n");
        QFile::setPermissions(folder->File(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::unique_ptr<TempProgramFolder> folder;
    // Lives as long as the fixture, not one SetUp, so settings written in one case of a loop are
    // still there in the next. The messages list carries over in the same way.
    QTemporaryDir registryDir;
    std::unique_ptr<TDm> dm;
    std::unique_ptr<TfrmAddrmain> window;
    QStringList messages;
};

TEST_F(MenuTest, HandOverStartsTheSiblingAndClosesWithoutTheQuestion)
{
    struct Case
    {
        // A pointer to member, because each case builds a new window and a stored QAction pointer
        // would dangle.
        QAction *TfrmAddrmain::*item;
        const char *program;
        const char *parameter;
    } cases[] = {
        {&TfrmAddrmain::nnBackup, "Mossgate", "BACKUP"},
        {&TfrmAddrmain::nnRestore, "Mossgate", "RESTORE"},
        {&TfrmAddrmain::nnDbchange, "Ferrow_client", "DBCHANGE"},
        {&TfrmAddrmain::MsExcel1, "Trellisan_add", "RECALL"},
    };
    for (const Case &c : cases) {
        // The framework has already run SetUp once, so that state is torn down before a fresh
        // window is built. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        AddSibling(c.program);
        window->show();
        (window.get()->*c.item)->trigger();
        const QString args = folder->File(QString(c.program) + ".args");
        // The sibling runs as a separate process, so its file appears some time after the trigger
        // returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(args); }, 5000)) << c.program;
        EXPECT_EQ(folder->ReadFile(QString(c.program) + ".args").trimmed(), QByteArray(c.parameter));
        EXPECT_EQ(window->CloseWithoutAskingFlag, 1);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(MenuTest, AMissingSiblingIsSaidAndTheProgramStays)
{
    window->show();
    window->MsExcel1->trigger();
    // Comparing the whole list also proves that nothing else was said.
    EXPECT_EQ(messages, QStringList{U("Trellisan_add 프로그램이 설치되어 있지 않습니다.")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->CloseWithoutAskingFlag, 0);
}

TEST_F(MenuTest, RestructureMarkerIsOneEmptyFile)
{
    // Old content of three bytes shows that the item empties an existing file, and the second
    // trigger that repeating it is quiet.
    folder->WriteFile("restruct.rbd", "old");
    window->resturctrbdMake1->trigger();
    window->resturctrbdMake1->trigger();
    EXPECT_TRUE(QFile::exists(folder->File("restruct.rbd")));
    EXPECT_EQ(QFile(folder->File("restruct.rbd")).size(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MenuTest, FirewallItemSaysItIsManagedOutsideAndRunsNothing)
{
    window->N3->trigger();
    // Must stop the test on failure, since messages[0] is read next.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(U("방화벽")));
}

TEST_F(MenuTest, ItemsWithoutTheirDialogsAreDisabledTheOthersLive)
{
    for (QAction *a : {window->N7, window->nnPrnconfig, window->nnCticonfig, window->N24,
                       window->nnSpecdays, window->nnConvert})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QAction *a : {window->nnBackup, window->nnRestore, window->Info, window->nnUpgradeinfo, window->nnHomepage,
                       window->N16, window->N33, window->N27, window->nnFieldname, window->nnDbchange, window->MsExcel1,
                       window->resturctrbdMake1, window->N3, window->tbNotice, window->nnSmsconfig})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(MenuTest, BulkChangeItemOpensTheRegisteredDialog)
{
    QWidget *openedWith = nullptr;
    // Registered before the second window is built; the fixture's window was constructed without
    // it.
    RegisterMenuDialog(QStringLiteral("nnConvert"), [&](QWidget *parent) { openedWith = parent; });
    TfrmAddrmain withDialog;
    EXPECT_TRUE(withDialog.nnConvert->isEnabled());
    withDialog.nnConvert->trigger();
    // The callback refers to a local variable, so it is replaced by an empty one before the test
    // returns. This also leaves nnConvert unregistered for other tests, which expect it disabled.
    RegisterMenuDialog(QStringLiteral("nnConvert"), {});
    EXPECT_EQ(openedWith, &withDialog);
}

} // namespace

// The main window's menu items and tool buttons that hand over to a sibling program, open a
// viewer or page, or show a dialog of the core.
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unhandoff.h"

#include "core/data/Undm.h"
#include "core/picklists/Unconcern.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/ProgramStart.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Unmessage.h"
#include "core/text/Untext.h"

#include <QAction>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QUrl>

namespace {

// The name a sibling program is known by in messages: its file name without ".exe".
QString ProgramTitle(const QString &file)
{
    QString title = file;
    if (title.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        title.chop(4);
    return title;
}

bool ProgramPresent(const QString &file)
{
    return !platform::FindProgram(platform::ProgramFolder(), file).isEmpty()
           || !platform::FindProgram(platform::ExecutableFolder(), file).isEmpty();
}

} // namespace

QString SiblingMissingText(const QString &file)
{
    return U("%1 프로그램이 설치되어 있지 않습니다.").arg(ProgramTitle(file));
}

bool TfrmAddrmain::StartSibling(const QString &file, const QStringList &arguments)
{
    if (!ProgramPresent(file) || RunProgram(file, arguments) == 0) {
        ShowMessage(SiblingMissingText(file), this);
        return false;
    }
    return true;
}

void TfrmAddrmain::HandOver(const QString &file, const QString &parameter)
{
    // The program ends only when the one it hands over to really runs: otherwise the user
    // would be left with nothing.
    if (!StartSibling(file, {parameter}))
        return;
    SetCurrentDirToExe();
    CloseWithoutAsking();
}

void TfrmAddrmain::ConnectMenuHandlers()
{
    connect(nnBackup, &QAction::triggered, this, [this] { HandOver(QStringLiteral("Mossgate.exe"), QStringLiteral("BACKUP")); });
    connect(nnRestore, &QAction::triggered, this, [this] { HandOver(QStringLiteral("Mossgate.exe"), QStringLiteral("RESTORE")); });
    connect(nnDbchange, &QAction::triggered, this,
            [this] { HandOver(QStringLiteral("Ferrow_client.exe"), QStringLiteral("DBCHANGE")); });
    connect(MsExcel1, &QAction::triggered, this,
            [this] { HandOver(QStringLiteral("Trellisan_add.exe"), QStringLiteral("RECALL")); });
    connect(Info, &QAction::triggered, this, &TfrmAddrmain::InfoClick);
    connect(nnUpgradeinfo, &QAction::triggered, this, [this] {
        if (Dm)
            OpenViewerPage(Dm->BrowseSettings.www_upgradeinfo);
    });
    connect(tbNotice, &QAction::triggered, this, [this] {
        if (Dm)
            OpenViewerPage(Dm->BrowseSettings.www_notice);
    });
    connect(nnHomepage, &QAction::triggered, this, &TfrmAddrmain::nnHomepageClick);
    connect(N16, &QAction::triggered, this, [this] {
        QPrinter printer;
        QPageSetupDialog dialog(&printer, this);
        dialog.exec();
    });
    connect(N27, &QAction::triggered, this, [this] {
        TfrmConcern dialog(this);
        dialog.exec();
    });
    connect(resturctrbdMake1, &QAction::triggered, this,
            [] { CreateEmptyFile(GetExeRelativePath(QStringLiteral("restruct.rbd"))); });
    connect(N3, &QAction::triggered, this, [this] {
        // The firewall of this system is kept by its administrator's tools, not by a batch
        // file of the program.
        ShowMessage(U("이 시스템의 방화벽은 프로그램 밖에서 관리됩니다.\n필요한 포트는 시스템 관리자에게 개방을 요청해 주세요."),
                    this, U("포트 오픈"));
    });
    for (QAction *a : {nnBackup, nnRestore, nnDbchange, MsExcel1, Info, nnUpgradeinfo, tbNotice, nnHomepage, N16, N27,
                       resturctrbdMake1, N3})
        a->setEnabled(true);
}

void TfrmAddrmain::InfoClick()
{
    if (CurrentMainWindowStart().showAbout)
        CurrentMainWindowStart().showAbout();
}

void TfrmAddrmain::OpenViewerPage(const QString &address)
{
    SetCurrentDirToExe();
    if (ProgramPresent(QStringLiteral("Lessard.exe"))) {
        RunProgram(QStringLiteral("Lessard.exe"), {QStringLiteral("url:") + address});
        return;
    }
    // Without the viewer an http(s) page opens in the desktop's browser; nothing else does.
    const QUrl url = QUrl::fromUserInput(address);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        OpenWithDesktopOrTell(url.toString(), this);
    else
        ShowMessage(SiblingMissingText(QStringLiteral("Lessard.exe")), this);
}

void TfrmAddrmain::nnHomepageClick()
{
    if (!Dm)
        return;
    const QUrl url = QUrl::fromUserInput(Dm->BrowseSettings.www_home);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        OpenWithDesktopOrTell(url.toString(), this);
}

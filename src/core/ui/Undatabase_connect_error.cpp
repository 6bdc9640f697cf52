#include "core/platform/ProgramStart.h"
#include "core/ui/Undatabase_connect_error.h"

#include "core/settings/Unpathfunction.h"
#include "core/settings/Unsettings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmDatabase_connect_error::TfrmDatabase_connect_error(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("데이터베이스 연결"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("background: white;"));
    auto *layout = new QVBoxLayout(this);
    // Advice that holds on every system; the help page behind the link says more.
    labText = new QLabel(QString::fromUtf8("DATABASE 연결에 실패했습니다.\r\n확인 후 다시 시작해 주세요.\r\n\r\n"
                                           "연결 문제를 푸는 방법은 아래를 클릭해 보세요."),
                         this);
    labText->setAlignment(Qt::AlignCenter);
    layout->addWidget(labText);
    labDetail = new QLabel(this);
    labDetail->setObjectName(QStringLiteral("labDetail"));
    labDetail->setWordWrap(true);
    labDetail->setTextFormat(Qt::PlainText);
    labDetail->setAlignment(Qt::AlignCenter);
    labDetail->hide();
    layout->addWidget(labDetail);
    imgVista = new QLabel(this);
    imgVista->setObjectName(QStringLiteral("imgVista"));
    imgVista->setCursor(Qt::PointingHandCursor);
    imgVista->setAlignment(Qt::AlignCenter);
    imgVista->setText(QString::fromUtf8("<u>연결 문제 도움말</u>"));
    imgVista->installEventFilter(this);
    layout->addWidget(imgVista);
    auto *bcmdClose = new QPushButton(QString::fromUtf8("닫기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(bcmdClose, 0, Qt::AlignCenter);
    adjustSize();
    // Centred, then moved up by its own height.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2 - height());
    }
}

void TfrmDatabase_connect_error::SetDetail(const QString &text)
{
    labDetail->setText(text);
    labDetail->setVisible(!text.isEmpty());
    adjustSize();
}

void TfrmDatabase_connect_error::imgVistaClick()
{
    BrowseSettings browse;
    LoadBrowseSettings(browse);
    SetCurrentDirToExe();
    RunProgram(QStringLiteral("Lessard.exe"), {QStringLiteral("url:%1").arg(browse.www_db_not_connect)}, false);
}

bool TfrmDatabase_connect_error::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgVista && event->type() == QEvent::MouseButtonRelease) {
        imgVistaClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

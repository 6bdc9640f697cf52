/*
 * Shows one stored contact with a list of further matches and records which of three actions the
 * user picks. The caller fills the labels and the list before showing the dialog, because FormShow
 * sizes it by the list's count; afterwards the caller reads Choice.
 */
#include "contacts/Unviewmaninfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

TfrmContactDuplicate::TfrmContactDuplicate(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmViewManinfo"));
    setWindowTitle(U("중복 자료 확인"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    labMsg = new QLabel(this);
    labMsg->setWordWrap(true);
    labMsg->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0); font-weight: bold;"));
    layout->addWidget(labMsg);

    auto *grid = new QGridLayout;
    // The label pointer is taken by reference, so each call creates the value label and stores it
    // in the member passed in.
    auto row = [&](int r, const char *caption, QLabel *&value) {
        value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(new QLabel(U(caption), this), r, 0);
        grid->addWidget(value, r, 1);
    };
    row(0, "이  름", labName);
    row(1, "회사명", labOffice);
    row(2, "휴대폰", labPhone);
    row(3, "☏ (집)", labHTel);
    row(4, "☎ 직통", labOTel1);
    row(5, "☎ 대표", labOTel2);
    row(6, "E-Mail", labEmail);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    labCount = new QLabel(this);
    lbList = new QListWidget(this);
    QFont fixed(QStringLiteral("monospace"));
    // The hint keeps the font fixed-pitch where no family of that name is installed.
    fixed.setStyleHint(QFont::Monospace);
    lbList->setFont(fixed);
    layout->addWidget(labCount);
    layout->addWidget(lbList, 1);

    auto *buttons = new QHBoxLayout;
    bcmdCancel = new QPushButton(U("자료입력 취소"), this);
    bcmdInput = new QPushButton(U("동명2인 입력"), this);
    bcmdSeek = new QPushButton(U("찾아 가기"), this);
    buttons->addWidget(bcmdInput);
    buttons->addWidget(bcmdSeek);
    buttons->addWidget(bcmdCancel);
    layout->addLayout(buttons);
    connect(bcmdCancel, &QPushButton::clicked, this, [this] { Choose(0); });
    connect(bcmdInput, &QPushButton::clicked, this, [this] { Choose(1); });
    connect(bcmdSeek, &QPushButton::clicked, this, [this] { Choose(2); });
    setFixedWidth(460);
}

TfrmContactDuplicate::~TfrmContactDuplicate() = default;

void TfrmContactDuplicate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmContactDuplicate::FormShow()
{
    // Counted once per show: three items give "( 외 3 명 )"; items added later change neither the
    // text nor the height.
    const int others = lbList->count();
    lbList->setVisible(others > 0);
    labCount->setVisible(others > 0);
    labCount->setText(U("( 외 %1 명 )").arg(others));
    setFixedHeight(others > 0 ? 360 : 310);
    // Enter therefore picks choice 1 unless the focus is moved.
    bcmdInput->setDefault(true);
    bcmdInput->setFocus();
}

void TfrmContactDuplicate::Choose(int choice)
{
    // Set before accept or reject, which end a running exec, so the caller finds it ready. Closing
    // by the window frame skips this method and leaves Choice as it was.
    Choice = choice;
    if (choice == 0)
        reject();
    else
        accept();
}

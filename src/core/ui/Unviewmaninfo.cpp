/*
 * Asks the user what to do when a newly entered contact matches stored ones, and hands the choice
 * back as a number. AskDuplicateEntry is the way in: it builds the dialog on the stack, fills in
 * the field word and the matches, runs it modally and reads ResultValue. The matches have to be in
 * place before the dialog is shown, because FormShow sizes the window by the number of lines in
 * the list. Each button stores its answer in ResultValue and ends the dialog with the same number,
 * and Escape counts as cancelling.
 */
#include "core/ui/Unviewmaninfo.h"

#include "core/data/Unrecords.h"
#include "core/ui/Undialogrun.h"
#include "core/text/Untext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 460;
constexpr int kHeightWithList = 360;
constexpr int kHeightAlone = 310;

} // namespace

TfrmViewManinfo::TfrmViewManinfo(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmViewManinfo"));
    setWindowTitle(U("중복 자료 확인"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    labMsg = new QLabel(this);
    labMsg->setObjectName(QStringLiteral("labMsg"));
    labMsg->setWordWrap(true);
    labMsg->setStyleSheet(QStringLiteral("background:blue; color:white; padding:4px"));
    layout->addWidget(labMsg);
    labEtc = new QLabel(this);
    labEtc->setObjectName(QStringLiteral("labEtc"));
    labEtc->setAlignment(Qt::AlignRight);
    layout->addWidget(labEtc);
    auto *grid = new QGridLayout;
    // Each c stands for a pair of grid columns, caption then value: c = 1 puts the caption in
    // column 2 and the value in column 3. The label goes back through the reference, so
    // ShowMatches can fill it later.
    auto row = [this, grid](int r, int c, const char *caption, QLabel *&label) {
        grid->addWidget(new QLabel(U(caption), this), r, c * 2);
        label = new QLabel(this);
        label->setFrameShape(QFrame::StyledPanel);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMinimumWidth(130);
        grid->addWidget(label, r, c * 2 + 1);
    };
    row(0, 0, "이름", labName);
    row(1, 0, "휴대폰", labPhone);
    row(2, 0, "집  전화", labHTel);
    row(0, 1, "회사", labOffice);
    row(1, 1, "직통전화", labOTel1);
    row(2, 1, "대표전화", labOTel2);
    row(3, 0, "E-Mail", labEmail);
    // Columns 1 and 3 hold the values, so spare width goes to them and not to the captions.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    lbList = new QListWidget(this);
    lbList->setObjectName(QStringLiteral("lbList"));
    // The lines are laid out in fixed-width columns.
    QFont mono = lbList->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    lbList->setFont(mono);
    layout->addWidget(lbList, 1);
    auto *buttons = new QHBoxLayout;
    bcmdOk = new QPushButton(U("동명2인 입력"), this);
    bcmdMoveto = new QPushButton(U("찾아 가기"), this);
    bcmdCancel = new QPushButton(U("자료입력 취소"), this);
    // Enter keeps the new entry unless the focus has been moved to another button.
    bcmdOk->setDefault(true);
    buttons->addWidget(bcmdOk);
    buttons->addWidget(bcmdMoveto);
    buttons->addWidget(bcmdCancel);
    layout->addLayout(buttons);
    connect(bcmdOk, &QPushButton::clicked, this, &TfrmViewManinfo::bcmdOkClick);
    connect(bcmdMoveto, &QPushButton::clicked, this, &TfrmViewManinfo::bcmdMovetoClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &TfrmViewManinfo::bcmdCancelClick);
    setFixedSize(kWidth, kHeightAlone);
}

void TfrmViewManinfo::SetFieldWord(const QString &word)
{
    labMsg->setText(U("입력하신 %1 동일한 자료가 이미 입력 되어 있습니다.").arg(word));
}

void TfrmViewManinfo::ShowMatches(const CustomerSummary &first, const QStringList &others)
{
    labName->setText(first.NAME);
    labOffice->setText(first.OFFICE);
    labPhone->setText(first.HPHONE);
    labHTel->setText(first.TEL1);
    labOTel1->setText(first.TEL2);
    labOTel2->setText(first.TEL3);
    labEmail->setText(first.EMAIL);
    lbList->clear();
    lbList->addItems(others);
}

void TfrmViewManinfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs at every show, so an answer left from an earlier showing is reset to cancel before the user
// can choose. The list count drives both the layout and the text: three further matches give "( 외
// 3 명 )" and the taller window.
void TfrmViewManinfo::FormShow()
{
    ResultValue = CancelEntry;
    const int lines = lbList->count();
    labEtc->setVisible(lines > 0);
    lbList->setVisible(lines > 0);
    labEtc->setText(lines > 0 ? U("( 외 %1 명 )").arg(lines) : QString());
    setFixedSize(kWidth, lines > 0 ? kHeightWithList : kHeightAlone);
    // Has to follow setFixedSize, since rect() must already have the final size. With the owner's
    // centre at (800, 500) and a size of 460 x 310, rect().center() is (229, 154) and the dialog
    // goes to (571, 346).
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    bcmdOk->setFocus();
}

void TfrmViewManinfo::bcmdOkClick()
{
    ResultValue = KeepEntry;
    done(KeepEntry);
}

void TfrmViewManinfo::bcmdMovetoClick()
{
    ResultValue = GoToMatches;
    done(GoToMatches);
}

void TfrmViewManinfo::bcmdCancelClick()
{
    ResultValue = CancelEntry;
    done(CancelEntry);
}

// ResultValue is set here as well, because AskDuplicateEntry reads that field and not the dialog's
// result code.
void TfrmViewManinfo::reject()
{
    ResultValue = CancelEntry;
    QDialog::done(CancelEntry);
}

int AskDuplicateEntry(QWidget *owner, const QString &word, const CustomerSummary &first, const QStringList &others)
{
    TfrmViewManinfo dialog(owner);
    dialog.SetFieldWord(word);
    dialog.ShowMatches(first, others);
    RunDialog(dialog);
    return dialog.ResultValue;
}

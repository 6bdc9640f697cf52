/*
 * Shows one memo field of a dataset row in a dialog and decides when its text is written back.
 * Each change of the document or of the dataset's state refreshes the save button from the
 * editor's HasPendingChange, which is the one source for whether anything needs saving. The
 * toolbar's save, the close button and the question asked by reject all go through SavePending,
 * and a false result keeps the window open. Bind has to come before editing, since it gives the
 * editor its dataset and column.
 */
#include "office/richtext/Unmemoview_rtf.h"

#include "core/data/Undataset.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "office/richtext/Unrichedit.h"
#include "core/text/Untext.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmMemoview_rtf::TfrmMemoview_rtf(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmMemoview_rtf"));
    setWindowTitle(U("메모"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    // Whole-number division comes first, so the owner's height is cut to full hundreds before the
    // 90 percent is taken: 1080 gives 10 * 90 = 900. The width is left as it was.
    if (owner && owner->window())
        resize(width(), owner->window()->height() / 100 * 90);

    toolbar = new RichTextToolbar(this);
    rdbMemo = new DbRichEdit(this);
    rdbMemo->setObjectName(QStringLiteral("rdbMemo"));
    toolbar->Attach(rdbMemo);
    sbTimeadd = new QToolButton(this);
    sbTimeadd->setObjectName(QStringLiteral("sbTimeadd"));
    sbTimeadd->setText(U("시각"));
    sbTimeadd->setToolTip(U("날짜 및 시간 추가"));
    bcmdClose = new QPushButton(U("닫기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    bcmdPrint = new QPushButton(U("프린트"), this);
    bcmdPrint->setObjectName(QStringLiteral("bcmdPrint"));
    // The memo window prints nothing of its own (the schedule and the contact's sheet do).
    bcmdPrint->setEnabled(false);
    // Buttons in a QDialog are auto-default, so Enter pressed outside the text could otherwise
    // close the memo.
    bcmdClose->setAutoDefault(false);
    bcmdPrint->setAutoDefault(false);

    pmMemo = new QMenu(this);
    pmMemo->setObjectName(QStringLiteral("pmMemo"));
    AddStampItems(pmMemo, this, [this](const QString &stamp) { InsertStamp(stamp); });
    pmMemo->addSeparator();
    connect(pmMemo->addAction(U("복사")), &QAction::triggered, rdbMemo, &QTextEdit::copy);
    connect(pmMemo->addAction(U("붙여넣기")), &QAction::triggered, rdbMemo, &QTextEdit::paste);
    connect(pmMemo->addAction(U("삭제")), &QAction::triggered, rdbMemo,
            [this] { rdbMemo->textCursor().removeSelectedText(); });
    connect(pmMemo->addAction(U("잘라내기")), &QAction::triggered, rdbMemo, &QTextEdit::cut);
    rdbMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rdbMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmMemo->popup(rdbMemo->viewport()->mapToGlobal(pos)); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    auto *middle = new QHBoxLayout;
    middle->addWidget(rdbMemo, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(sbTimeadd);
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(bcmdClose);
    bottom->addWidget(bcmdPrint);
    layout->addLayout(bottom);

    // Two buttons share this menu, so it opens at the mouse pointer instead of at a fixed place
    // beside one of them.
    auto popupStamps = [this] { pmMemo->popup(QCursor::pos()); };
    connect(sbTimeadd, &QToolButton::clicked, this, popupStamps);
    connect(toolbar->SpeedButton1, &QToolButton::clicked, this, popupStamps);
    connect(toolbar->sbSavemm, &QToolButton::clicked, this, &TfrmMemoview_rtf::sbSavemmClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmMemoview_rtf::bcmdCloseClick);
    // The connection is to the document the editor holds now; giving the editor another
    // QTextDocument would end these updates.
    connect(rdbMemo->document(), &QTextDocument::contentsChanged, this, &TfrmMemoview_rtf::UpdateSaveButton);
    UpdateSaveButton();
}

void TfrmMemoview_rtf::Bind(SqlDataSet *dataSet, const QString &field)
{
    rdbMemo->Bind(dataSet, field);
    // A post or cancel can settle the pending change without a keystroke, so the button must
    // follow the dataset's state as well as the text.
    if (dataSet)
        connect(dataSet, &SqlDataSet::StateChanged, this, &TfrmMemoview_rtf::UpdateSaveButton);
    UpdateSaveButton();
}

void TfrmMemoview_rtf::SetReadOnly(bool readOnly)
{
    // The flag is kept beside the editor's own setting because it also stops stamps and makes both
    // ways of closing skip the save and the question.
    readOnly_ = readOnly;
    rdbMemo->setReadOnly(readOnly);
}

void TfrmMemoview_rtf::UpdateSaveButton()
{
    toolbar->sbSavemm->setEnabled(rdbMemo->HasPendingChange());
}

// Returns true when nothing is pending, so callers can treat true as leave to go on.
bool TfrmMemoview_rtf::SavePending()
{
    if (!rdbMemo->HasPendingChange())
        return true;
    // A handler given by the caller replaces everything below, the error message included, so it
    // has to tell the user itself why a save failed.
    if (savePending)
        return savePending();
    // The text must be in the field before Post, or the row would be posted without the latest
    // typing.
    rdbMemo->WriteToField();
    SqlDataSet *ds = rdbMemo->DataSet();
    if (ds->Post())
        return true;
    ShowDataSetError(ds, this);
    return false;
}

bool TfrmMemoview_rtf::sbSavemmClick()
{
    const bool ok = SavePending();
    // Refreshed after a failed save too, so the button stays enabled while the change is still
    // pending.
    UpdateSaveButton();
    return ok;
}

void TfrmMemoview_rtf::InsertStamp(const QString &stamp)
{
    // Stamps are inserted by code and not typed, so the read-only flag is tested here as well as
    // being set on the editor.
    if (readOnly_)
        return;
    InsertRichText(rdbMemo, rdbMemo->DataSet(), stamp);
    UpdateSaveButton();
}

void TfrmMemoview_rtf::bcmdCloseClick()
{
    // 닫기 saves a pending change; a refused save keeps the window open.
    if (!readOnly_ && !SavePending())
        return;
    // Set before accept() so that a reject() arriving during or after the closing does not ask
    // about the memo again.
    closing_ = true;
    accept();
}

// QDialog sends both Escape and the frame's close button here. If the save fails, the early return
// skips QDialog::reject and the window stays open.
void TfrmMemoview_rtf::reject()
{
    // The frame and Escape: a pending change is saved or dropped as the user says.
    if (!closing_ && !readOnly_ && rdbMemo->HasPendingChange()) {
        if (AskYesNo(U("변경된 메모를 저장하시겠습니까?"), this)) {
            if (!SavePending())
                return;
        } else if (SqlDataSet *ds = rdbMemo->DataSet()) {
            // Cancel acts on the dataset's row and not on the memo column alone.
            ds->Cancel();
        }
    }
    QDialog::reject();
}


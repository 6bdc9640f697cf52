/*
 * Edits the honorifics in table JONCHING through a grid and a bound line edit, and the user's
 * default honorific in a separate field. The state of fqrJonching steers the dialog: it decides
 * which buttons are enabled and whether a grid click may change the record. The default is not a
 * record; FormShow reads it from Dm->UserSettings and FormClose writes it back when it changed. Dm
 * must exist before the dialog is constructed, because the dataset is built on its connections.
 */
#include "printing/Unjonching.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/ui/Undbedit.h"
#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/settings/Unsettings.h"
#include "core/text/Unfixedtext.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"
#include "core/ui/Ungridlook.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kItem = QStringLiteral("ITEM");
} // namespace

TfrmJonching::TfrmJonching(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmJonching"));
    setWindowTitle(U("존칭"));

    fqrJonching = new SqlDataSet(Dm->fdbAddr, Dm->fdbAddr_update, QStringLiteral("JONCHING"), {QStringLiteral("OID")}, this);
    fqrJonching->SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, ITEM FROM JONCHING ORDER BY ITEM"));
    // Fills in the key and the ids of the current user and office, so only ITEM is left to type.
    fqrJonching->OnNewRecord = [](SqlDataSet &ds) {
        ds.SetValue(QStringLiteral("OID"), NewRecordOid());
        ds.SetValue(QStringLiteral("USERID"), Dm->UserSettings.user_id);
        ds.SetValue(QStringLiteral("OFFICEID"), Dm->UserSettings.officeid);
    };
    // The same blank test as in sbSaveClick, but on the record's ITEM rather than the text in the
    // edit.
    fqrJonching->BeforePost = [](SqlDataSet &ds) { return !ds.AsString(kItem).trimmed().isEmpty(); };
    // Replaces the OID with a fresh one when the key is already taken.
    fqrJonching->OnKeyConflict = [](SqlDataSet &ds) { ds.SetValue(QStringLiteral("OID"), NewRecordOid()); };
    dsJonching = new DataSetModel(fqrJonching, this);
    dsJonching->SetColumns({{kItem, U("존칭(3자리)")}});

    dgConcern2 = new QTableView(this);
    dgConcern2->setObjectName(QStringLiteral("dgConcern2"));
    dgConcern2->setModel(dsJonching);
    SetupGrid(dgConcern2, {.stretchLast = true});
    // The colour is written blue first: 0xFF is blue 255, 0xDF green 223 and 0x7C red 124.
    DrawGridCell(dgConcern2, 0xFFDF7C, 0); // RGB(124, 223, 255)
    // The record follows the click only while browsing. During an edit or insert it stays put, so
    // the text being typed keeps belonging to its row.
    connect(dgConcern2, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (fqrJonching->GetState() == SqlDataSet::State::Browse)
            fqrJonching->MoveTo(index.row());
    });

    dbeJonching = new DbLineEdit(this);
    dbeJonching->setObjectName(QStringLiteral("dbeJonching"));
    dbeJonching->Bind(fqrJonching, kItem);
    dbeJonching->SetMaxBytes(6);
    // Enter saves here; outside an edit or insert sbSaveClick returns without doing anything.
    connect(dbeJonching, &QLineEdit::returnPressed, this, [this] { sbSaveClick(); });

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(U(caption));
        return b;
    };
    sbAppend = button("sbAppend", "추가");
    sbDelete = button("sbDelete", "삭제");
    sbSave = button("sbSave", "저장");
    sbCancel = button("sbCancel", "취소");
    connect(sbAppend, &QToolButton::clicked, this, [this] { sbAppendClick(); });
    connect(sbDelete, &QToolButton::clicked, this, [this] { sbDeleteClick(); });
    connect(sbSave, &QToolButton::clicked, this, [this] { sbSaveClick(); });
    connect(sbCancel, &QToolButton::clicked, this, [this] { sbCancelClick(); });

    edJonching = new QLineEdit(this);
    edJonching->setObjectName(QStringLiteral("edJonching"));
    edJonching->setMaxLength(6);
    InstallEnterMovesFocus(this, {edJonching});
    bcmdClose = new QPushButton(U("닫기"), this);
    // Otherwise Enter in one of the line edits could press this button and close the dialog.
    bcmdClose->setAutoDefault(false);
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(U("우편라벨"), this));
    root->addWidget(dgConcern2, 1);
    root->addWidget(dbeJonching);
    auto *row = new QHBoxLayout;
    for (QToolButton *b : {sbAppend, sbDelete, sbSave, sbCancel})
        row->addWidget(b);
    row->addStretch();
    root->addLayout(row);
    auto *box = new QGroupBox(U("기본값"), this);
    auto *bl = new QVBoxLayout(box);
    bl->addWidget(new QLabel(U("기본값으로 사용할"), box));
    bl->addWidget(new QLabel(U("존칭을 입력해 주세요"), box));
    bl->addWidget(edJonching);
    root->addWidget(box);
    root->addWidget(new QLabel(U("라벨 프린트 할때 함께"), this));
    root->addWidget(new QLabel(U("출력되는 존칭을 관리합니다."), this));
    root->addWidget(bcmdClose);

    // The signal only reports later changes, so StateChange is called once by hand to set the
    // buttons at the start.
    connect(fqrJonching, &SqlDataSet::StateChanged, this, [this] { StateChange(); });
    StateChange();
}

TfrmJonching::~TfrmJonching() = default;

void TfrmJonching::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show requested by the program reloads. Restoring a minimized window would otherwise
    // overwrite a default that was typed but not yet saved.
    if (!event->spontaneous())
        FormShow();
}

void TfrmJonching::FormShow()
{
    edJonching->setText(Dm->UserSettings.prn_jonching_default);
    // Opens the dataset only when it is closed, and reports a failure unless the dataset marks the
    // error as silent.
    if (!fqrJonching->IsActive() && !fqrJonching->Open() && !fqrJonching->LastErrorSilent())
        ShowMessage(fqrJonching->LastError(), this);
    StateChange();
}

// Any state but Edit and Insert enables adding and deleting, even when the dataset could not be
// opened; those handlers therefore check IsActive themselves.
void TfrmJonching::StateChange()
{
    const SqlDataSet::State s = fqrJonching->GetState();
    const bool changing = s == SqlDataSet::State::Edit || s == SqlDataSet::State::Insert;
    sbAppend->setEnabled(!changing);
    sbDelete->setEnabled(!changing);
    sbSave->setEnabled(changing);
    sbCancel->setEnabled(changing);
}

void TfrmJonching::sbAppendClick()
{
    if (!fqrJonching->IsActive())
        return;
    dbeJonching->setFocus();
    fqrJonching->Append();
}

bool TfrmJonching::sbDeleteClick()
{
    if (!fqrJonching->IsActive() || fqrJonching->IsEmpty())
        return false;
    // Read before the deletion, while the record still exists, to name it in the question.
    const QString item = fqrJonching->AsString(kItem);
    if (!AskYesNo(U("'%1' 을(를) 삭제하시겠습니까?").arg(item), this, U("확인")))
        return false;
    if (!fqrJonching->Delete()) {
        if (!fqrJonching->LastErrorSilent())
            ShowMessage(fqrJonching->LastError(), this);
        return false;
    }
    return true;
}

bool TfrmJonching::sbSaveClick()
{
    const SqlDataSet::State s = fqrJonching->GetState();
    if (s != SqlDataSet::State::Edit && s != SqlDataSet::State::Insert)
        return false;
    // Blank or space-only text is turned down without a message, and the record is not posted.
    if (dbeJonching->text().trimmed().isEmpty())
        return false;
    if (!fqrJonching->Post()) {
        // A failure that carries no error text shows no box, unlike in sbDeleteClick.
        if (!fqrJonching->LastErrorSilent() && !fqrJonching->LastError().isEmpty())
            ShowMessage(fqrJonching->LastError(), this);
        return false;
    }
    return true;
}

void TfrmJonching::sbCancelClick()
{
    fqrJonching->Cancel();
}

void TfrmJonching::FormClose()
{
    const QString text = CutTextBytes(edJonching->text(), 20);
    // Settings are written only when the text, cut to 20 bytes, differs from the stored default.
    if (text != Dm->UserSettings.prn_jonching_default) {
        Dm->UserSettings.prn_jonching_default = text;
        SaveUserSettings(Dm->UserSettings);
    }
    fqrJonching->Close();
}

// Both accept() and reject() end here, so leaving with Esc stores the default and closes the
// dataset just as the close button does.
void TfrmJonching::done(int r)
{
    FormClose();
    QDialog::done(r);
}

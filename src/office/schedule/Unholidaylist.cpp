/*
 * Edits the SPECDAY rows in a dialog: a grid lists them and the fields below it change the current
 * one. The dataset's state leads the rest: CurrentChanged refills the fields through ShowRow, and
 * StateChanged switches the buttons. A new row or a click on a check box puts the dataset in
 * Insert or Edit, and sbSaveClick checks the date before it posts. Both ways out, bcmdCloseClick
 * and reject, close the dataset.
 */
#include "office/schedule/Unholidaylist.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/ui/Undbedit.h"
#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/date/Undate.h"
#include "core/settings/Unpathfunction.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"
#include "core/ui/Ungridlook.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Takes ASCII digits with blanks around them: " 8" gives 8, while "-8" and an all-blank part are
// refused. The callers pass two characters at most, so toInt cannot overflow. `out` is written
// only on success.
bool ReadNumber(const QString &part, int &out)
{
    const QString t = part.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    out = t.toInt();
    return true;
}
} // namespace

SpecdateText NormalizeSpecdate(const QString &typed, bool lunar)
{
    // The third character is skipped unread, so " 8/ 5" becomes "08-05", while "8-5" has three
    // characters and gives an empty text. A part that is not a number leaves the typed text as it
    // was, with valid still false, so the user can correct it.
    SpecdateText out;
    if (typed.size() != 5)
        return out;
    int month = 0;
    int day = 0;
    if (!ReadNumber(typed.mid(0, 2), month) || !ReadNumber(typed.mid(3, 2), day)) {
        out.text = typed;
        return out;
    }
    out.text = QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    // The month's own range is tested below, so the limit found for a month such as 13 decides
    // nothing. "02-30" fails as a solar date, where the limit is 29, but passes as a lunar one.
    const int maxDay = lunar ? 30 : sunDate.DaysInMonth(2000, month); // 2000: February has 29
    out.valid = month >= 1 && month <= 12 && day >= 1 && day <= maxDay;
    return out;
}

TfrmSpecdays::TfrmSpecdays(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSpecdays"));
    setWindowTitle(U("국경일 / 기념일 관리"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(520, 480);

    fqrSpecdays = new SqlDataSet(Dm ? Dm->fdbAddr : QSqlDatabase(), Dm ? Dm->fdbAddr_update : QSqlDatabase(),
                                 QStringLiteral("SPECDAY"), {QStringLiteral("OID")}, this);
    // A new row starts as a solar day off under the current user and office. OID is the key field
    // named to the dataset above, so it must be filled before the row is posted.
    fqrSpecdays->OnNewRecord = [](SqlDataSet &ds) {
        ds.SetValue(QStringLiteral("OID"), NewRecordOid());
        ds.SetValue(QStringLiteral("USERID"), Dm ? Dm->UserSettings.user_id : QString());
        ds.SetValue(QStringLiteral("OFFICEID"), Dm ? Dm->UserSettings.officeid : QString());
        ds.SetValue(QStringLiteral("ISOFF"), QStringLiteral("T"));
        ds.SetValue(QStringLiteral("ISMOON"), QStringLiteral("F"));
    };

    labHeader = new QLabel(QString(10, QLatin1Char(' ')) + U("국경일 또는 기념일을 등록해 주세요 (일정표에 표시됩니다)"), this);
    labHeader->setObjectName(QStringLiteral("labHeader"));
    rdgSpecdays = new QTableView(this);
    rdgSpecdays->setObjectName(QStringLiteral("rdgSpecdays"));
    dsSpecdays = new DataSetModel(fqrSpecdays, rdgSpecdays);
    dsSpecdays->SetColumns({{QStringLiteral("SPECDATE"), U("일자(월:일)")},
                            {QStringLiteral("TITLE"), U("기념일")},
                            {QStringLiteral("ISOFF"), U("공휴일")},
                            {QStringLiteral("ISMOON"), U("음력")}});
    rdgSpecdays->setModel(dsSpecdays);
    SetupGrid(rdgSpecdays, {.stretchLast = true});
    rdgSpecdays->setColumnWidth(1, 220);
    if (auto *delegate = DrawGridCell(rdgSpecdays, 0xFFDF7C, 0)) {
        delegate->baseColours = [](const QModelIndex &index) -> std::optional<GridCellColours> {
            if (index.column() == 1)
                return GridCellColours{Qt::red, Qt::white};
            return std::nullopt;
        };
    }
    connect(rdgSpecdays->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // While a row is being changed the dataset stays on it, even if another grid row
                // is clicked; otherwise the fields would leave the pending row.
                if (current.isValid() && !Changing())
                    fqrSpecdays->MoveTo(current.row());
            });
    connect(fqrSpecdays, &SqlDataSet::CurrentChanged, this, [this] { ShowRow(); });

    sbAppend = new QPushButton(U("추가"), this);
    sbAppend->setObjectName(QStringLiteral("sbAppend"));
    sbDelete = new QPushButton(U("삭제"), this);
    sbDelete->setObjectName(QStringLiteral("sbDelete"));
    sbSave = new QPushButton(U("저장"), this);
    sbSave->setObjectName(QStringLiteral("sbSave"));
    dbeSpecdate = new DbLineEdit(this);
    dbeSpecdate->setObjectName(QStringLiteral("dbeSpecdate"));
    dbeSpecdate->setMaxLength(5);
    dbeSpecdate->setFixedWidth(60);
    dbeTitle = new DbLineEdit(this);
    dbeTitle->setObjectName(QStringLiteral("dbeTitle"));
    dbeTitle->setMaxLength(40);
    cbIsoff = new QCheckBox(U("휴일"), this);
    cbIsoff->setObjectName(QStringLiteral("cbIsoff"));
    cbIsmoon = new QCheckBox(U("음력"), this);
    cbIsmoon->setObjectName(QStringLiteral("cbIsmoon"));
    bcmdClose = new QPushButton(U("닫기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    // In a QDialog an auto-default button is pressed by Enter, which here has to move on from the
    // date and title fields instead.
    for (QPushButton *b : {sbAppend, sbDelete, sbSave, bcmdClose})
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(labHeader);
    layout->addWidget(rdgSpecdays, 1);
    auto *edits = new QHBoxLayout;
    edits->addWidget(dbeSpecdate);
    edits->addWidget(new QLabel(U("예) 08-05"), this));
    edits->addWidget(dbeTitle, 1);
    edits->addWidget(cbIsoff);
    edits->addWidget(cbIsmoon);
    layout->addLayout(edits);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(sbAppend);
    buttons->addWidget(sbDelete);
    buttons->addWidget(sbSave);
    buttons->addStretch(1);
    buttons->addWidget(bcmdClose);
    layout->addLayout(buttons);

    connect(sbAppend, &QPushButton::clicked, this, &TfrmSpecdays::sbAppendClick);
    connect(sbDelete, &QPushButton::clicked, this, &TfrmSpecdays::sbDeleteClick);
    connect(sbSave, &QPushButton::clicked, this, &TfrmSpecdays::sbSaveClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmSpecdays::bcmdCloseClick);
    connect(dbeSpecdate, &QLineEdit::editingFinished, this, &TfrmSpecdays::dbeSpecdateExit);
    // Enter moves to the next control.
    InstallEnterMovesFocus(this, {dbeSpecdate, dbeTitle});
    // clicked comes from the user only, not from setChecked, so filling the boxes in ShowRow does
    // not start an edit.
    connect(cbIsoff, &QCheckBox::clicked, this, [this](bool on) { SetFlag(QStringLiteral("ISOFF"), on); });
    connect(cbIsmoon, &QCheckBox::clicked, this, [this](bool on) { SetFlag(QStringLiteral("ISMOON"), on); });
    connect(fqrSpecdays, &SqlDataSet::StateChanged, this, &TfrmSpecdays::dsSpecdaysStateChange);

    if (Dm)
        SetAllowedUpdateKinds(*fqrSpecdays, Dm->UserSettings.WRITEOK, Dm->UserSettings.DELETEOK);
    LoadSpecdays();
}

TfrmSpecdays::~TfrmSpecdays() = default;

bool TfrmSpecdays::Changing() const
{
    const auto s = fqrSpecdays->GetState();
    return s == SqlDataSet::State::Edit || s == SqlDataSet::State::Insert;
}

void TfrmSpecdays::LoadSpecdays()
{
    fqrSpecdays->Close();
    fqrSpecdays->SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, SPECDATE, TITLE, BIGO, ISMOON, ISOFF "
                                             "FROM SPECDAY ORDER BY SPECDATE"));
    if (!fqrSpecdays->Open())
        ShowDataSetError(fqrSpecdays, this);
    dbeSpecdate->Bind(fqrSpecdays, QStringLiteral("SPECDATE"));
    dbeTitle->Bind(fqrSpecdays, QStringLiteral("TITLE"));
    // Called directly as well as by signal, so that the boxes and buttons are right even when the
    // open failed and no row arrived.
    ShowRow();
    dsSpecdaysStateChange();
}

void TfrmSpecdays::ShowRow()
{
    showing_ = true;
    dbeSpecdate->Reload();
    dbeTitle->Reload();
    // Changing() is accepted beside RecNo so that a new row shows its flags even without a record
    // number. With no row both boxes are cleared.
    const bool hasRow = fqrSpecdays->IsActive() && (fqrSpecdays->RecNo() >= 0 || Changing());
    cbIsoff->setChecked(hasRow && fqrSpecdays->AsString(QStringLiteral("ISOFF")) == QLatin1String("T"));
    cbIsmoon->setChecked(hasRow && fqrSpecdays->AsString(QStringLiteral("ISMOON")) == QLatin1String("T"));
    showing_ = false;
}

void TfrmSpecdays::SetFlag(const QString &field, bool on)
{
    if (showing_ || !fqrSpecdays->IsActive())
        return;
    // A value can only go into a row being changed, so a click on a box starts the edit itself. On
    // an empty list there is no row to edit and a new one is appended, whose default flag is then
    // replaced by the one clicked.
    if (!Changing()) {
        if (fqrSpecdays->IsEmpty())
            fqrSpecdays->Append();
        else
            fqrSpecdays->Edit();
    }
    fqrSpecdays->SetValue(field, on ? QStringLiteral("T") : QStringLiteral("F"));
}

void TfrmSpecdays::dsSpecdaysStateChange()
{
    const bool changing = Changing();
    // Exactly one side is enabled: append and delete while browsing, save while changing. The
    // close button serves both states and only changes its text and picture, since its handler
    // drops a pending change anyway.
    sbAppend->setEnabled(!changing);
    sbDelete->setEnabled(!changing);
    sbSave->setEnabled(changing);
    const QString picture = changing ? QStringLiteral("sb_undo_16x16.bmp") : QStringLiteral("sb_exit_16x16.bmp");
    bcmdClose->setText(changing ? U("취소") : U("닫기"));
    bcmdClose->setIcon(QIcon(GetExeSubPath(QStringLiteral("System"), picture)));
}

void TfrmSpecdays::sbAppendClick()
{
    dbeSpecdate->setFocus();
    fqrSpecdays->Append();
    // Shows the values the new-row function has put in, such as the ticked ISOFF box.
    ShowRow();
}

void TfrmSpecdays::dbeSpecdateExit()
{
    if (!Changing())
        return;
    // Leaving the field only tidies the text and gives no message: "8-5" is emptied, and "13-01"
    // stays until the save refuses it.
    const SpecdateText t = NormalizeSpecdate(dbeSpecdate->text(), cbIsmoon->isChecked());
    if (t.text != dbeSpecdate->text())
        dbeSpecdate->setText(t.text);
}

bool TfrmSpecdays::sbSaveClick()
{
    // An empty date returns without a message; reject relies on the false to keep the dialog open.
    if (dbeSpecdate->text().isEmpty() || !Changing())
        return false;
    // Checked again because the lunar box may have changed since the field was left: "02-30" is
    // refused once the box is cleared.
    const SpecdateText t = NormalizeSpecdate(dbeSpecdate->text(), cbIsmoon->isChecked());
    if (!t.valid) {
        ShowMessage(U("일자를 확인해 주세요. 월은 01-12, 일은 그 달에 있는 날이어야 합니다. 예) 08-05"), this);
        dbeSpecdate->setFocus();
        return false;
    }
    if (t.text != dbeSpecdate->text())
        dbeSpecdate->setText(t.text);
    // The checked text is set on the field itself, so what is posted does not depend on how the
    // edit control passes its text on.
    fqrSpecdays->SetValue(QStringLiteral("SPECDATE"), t.text);
    if (!fqrSpecdays->Post()) {
        ShowDataSetError(fqrSpecdays, this);
        return false;
    }
    return true;
}

void TfrmSpecdays::sbDeleteClick()
{
    if (!fqrSpecdays->IsActive() || fqrSpecdays->IsEmpty())
        return;
    if (!AskYesNo(U("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구 할 수 없습니다."), this, U("확인")))
        return;
    if (!fqrSpecdays->Delete())
        ShowDataSetError(fqrSpecdays, this);
    ShowRow();
}

void TfrmSpecdays::bcmdCloseClick()
{
    // "취소" while a row is being changed: the change is dropped by closing the dataset.
    closing_ = true;
    fqrSpecdays->Cancel();
    fqrSpecdays->Close();
    accept();
}

void TfrmSpecdays::reject()
{
    if (!closing_ && Changing()) {
        // Yes with a failed save keeps the dialog open with the typed row. No goes on to Cancel,
        // which drops it.
        if (AskYesNo(U("변경된 내용을 저장하시겠습니까?"), this) && !sbSaveClick())
            return;
        fqrSpecdays->Cancel();
    }
    fqrSpecdays->Close();
    QDialog::reject();
}

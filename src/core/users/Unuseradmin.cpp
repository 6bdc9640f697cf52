/*
 * Lists the USERINFO rows in a grid and lets users be added, changed and deleted. The dataset is
 * opened when the dialog shows and closed in done(). Add and Edit first put the dataset into
 * insert or edit state, then ShowEditor() runs an editor that writes to the same current row. The
 * dataset calls back here to fill a new row and to stamp a row being saved.
 */
#include "core/users/Unuseradmin.h"

#include "core/users/Unlogintoken.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/ui/Unmessage.h"
#include "core/data/Unrecordoid.h"
#include "core/users/Unuseredit.h"
#include "core/ui/Ungridlook.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmUserAdmin *frmUserAdmin = nullptr;
TfrmUserEdit *frmUserEdit = nullptr;

namespace {

// ShowEditor() deletes the editor as soon as this returns, so a runner has to block until it is
// done with the dialog.
std::function<void(TfrmUserEdit &)> g_editRunner;

QString Today(const QDateTime &now)
{
    return now.date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void SetUserEditRunner(std::function<void(TfrmUserEdit &)> runner)
{
    g_editRunner = std::move(runner);
}

TfrmUserAdmin::TfrmUserAdmin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserAdmin"));
    setWindowTitle(QString::fromUtf8("사용자 관리"));
    resize(640, 400);

    fqrUser = new SqlDataSet(Dm->fdbAddr, Dm->fdbAddr_update, QStringLiteral("USERINFO"),
                             {QStringLiteral("OID"), QStringLiteral("USERID")}, this);
    fqrUser->SetSelectSql(QStringLiteral("SELECT * FROM USERINFO"));
    fqrUser->OnNewRecord = [this](SqlDataSet &ds) { fqrUserNewRecord(ds); };
    fqrUser->BeforePost = [this](SqlDataSet &ds) { return fqrUserBeforePost(ds); };
    // Two PCs adding a user in the same second make the same key; the second insert then
    // takes a fresh one instead of failing.
    fqrUser->OnKeyConflict = [](SqlDataSet &ds) { ds.SetValue(QStringLiteral("OID"), NewRecordOid()); };

    dsUser = new DataSetModel(fqrUser, this);
    dsUser->SetColumns({{QStringLiteral("USERID"), QString::fromUtf8("사용자 ID")},
                        {QStringLiteral("NAME"), QString::fromUtf8("이름")},
                        {QStringLiteral("HPHONE"), QString::fromUtf8("휴대폰")},
                        {QStringLiteral("TEL1"), QString::fromUtf8("전화번호")},
                        {QStringLiteral("KPHONE"), QString::fromUtf8("내선")},
                        {QStringLiteral("EMAIL"), QStringLiteral("E-Mail")}});

    rdgUser = new QTableView(this);
    rdgUser->setObjectName(QStringLiteral("rdgUser"));
    rdgUser->setModel(dsUser);
    SetupGrid(rdgUser, {.rowTitles = true});
    // The focused row: black text on $FFDF7C.
    rdgUser->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #7CDFFF; selection-color: black; }"));
    // Grid and dataset follow each other. The row comparison on both sides stops the two signals
    // from calling each other endlessly, and the Browse check keeps a selection change from moving
    // off a row being edited.
    connect(rdgUser->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() != fqrUser->RecNo()
                    && fqrUser->GetState() == SqlDataSet::State::Browse)
                    fqrUser->MoveTo(current.row());
            });
    connect(fqrUser, &SqlDataSet::CurrentChanged, this, [this](int row) {
        if (row >= 0 && row < dsUser->rowCount() && rdgUser->currentIndex().row() != row)
            rdgUser->setCurrentIndex(dsUser->index(row, 0));
    });
    connect(rdgUser, &QTableView::doubleClicked, this, &TfrmUserAdmin::bcmdEditClick);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    bcmdAppend = button("bcmdAppend", "추가");
    bcmdEdit = button("bcmdEdit", "편집");
    bcmdDelete = button("bcmdDelete", "삭제");
    bcmdClose = button("bcmdClose", "닫기");
    connect(bcmdAppend, &QPushButton::clicked, this, &TfrmUserAdmin::bcmdAppendClick);
    connect(bcmdEdit, &QPushButton::clicked, this, &TfrmUserAdmin::bcmdEditClick);
    connect(bcmdDelete, &QPushButton::clicked, this, &TfrmUserAdmin::bcmdDeleteClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmUserAdmin::bcmdCloseClick);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {bcmdAppend, bcmdEdit, bcmdDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(bcmdClose);
    auto *main = new QVBoxLayout(this);
    main->addLayout(buttons);
    main->addWidget(rdgUser);
}

TfrmUserAdmin::~TfrmUserAdmin()
{
    // Only the registered list clears the pointer; another instance going away must not unregister
    // it.
    if (frmUserAdmin == this)
        frmUserAdmin = nullptr;
}

QDateTime TfrmUserAdmin::Now() const
{
    return Clock ? Clock() : QDateTime::currentDateTime();
}

void TfrmUserAdmin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Accept, reject and closing the window all end in done(), so the dataset is closed whichever way
// the dialog goes.
void TfrmUserAdmin::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmUserAdmin::FormShow()
{
    // The list font of the user settings.
    const UserSettings &us = Dm->UserSettings;
    QFont font = rdgUser->font();
    if (!us.FONT_NAME.isEmpty())
        font.setFamily(us.FONT_NAME);
    if (us.FONT_SIZE > 0)
        font.setPointSize(us.FONT_SIZE);
    font.setBold(us.FONT_BOLD == 1);
    rdgUser->setFont(font);

    // A show event can come again while the dialog is open, for example after minimising, so an
    // active dataset is not opened twice.
    if (!fqrUser->IsActive() && !fqrUser->Open() && !fqrUser->LastErrorSilent())
        ShowMessage(fqrUser->LastError(), this);
}

void TfrmUserAdmin::FormClose()
{
    if (fqrUser->IsActive())
        fqrUser->Close();
}

// The caller must already have the dataset in insert or edit state: the editor's constructor
// copies the current row into its boxes and sets its buttons by that state. The editor is deleted
// after each run, so no typed text carries over to the next user.
void TfrmUserAdmin::ShowEditor()
{
    if (!frmUserEdit)
        frmUserEdit = new TfrmUserEdit(fqrUser, this);
    if (g_editRunner)
        g_editRunner(*frmUserEdit);
    else
        frmUserEdit->exec();
    delete frmUserEdit;
    frmUserEdit = nullptr;
    // Whatever way the editor went, the list is left browsing.
    fqrUser->Cancel();
}

void TfrmUserAdmin::bcmdAppendClick()
{
    // Append() comes before the editor is built, so the defaults from fqrUserNewRecord() are in
    // the row when the boxes are filled.
    if (!fqrUser->Append())
        return;
    ShowEditor();
}

void TfrmUserAdmin::bcmdEditClick()
{
    if (fqrUser->IsEmpty())
        return;
    if (!fqrUser->Edit())
        return;
    ShowEditor();
}

void TfrmUserAdmin::bcmdDeleteClick()
{
    if (fqrUser->IsEmpty())
        return;
    // Compared in upper case, so "admin" and "Admin" are both refused.
    if (fqrUser->AsString(QStringLiteral("USERID")).toUpper() == QLatin1String("ADMIN")) {
        ShowMessage(QString::fromUtf8("관리자 ID는 삭제 할 수 없습니다"), this);
        return;
    }
    if (!AskYesNo(QString::fromUtf8("사용자를 지워도 사용자가 입력한 자료는 자동 삭제 되지 않습니다.\n"
                                    "삭제가 필요할 경우 미리 삭제후 사용자정보를 삭제해 주세요 !\n"
                                    "삭제 하시겠습니까 ?? "),
                  this, QString::fromUtf8("확인")))
        return;
    // Read before Delete(), since afterwards the current row is no longer this user. The tokens go
    // only after a successful delete, so a failed one leaves the stored logins untouched.
    const QString oid = fqrUser->AsString(QStringLiteral("OID"));
    if (fqrUser->Delete())
        RevokeLoginTokens(oid); // a removed user's stored logins go with the row
    else if (!fqrUser->LastErrorSilent())
        ShowMessage(fqrUser->LastError(), this);
}

void TfrmUserAdmin::bcmdCloseClick()
{
    close();
}

void TfrmUserAdmin::fqrUserNewRecord(SqlDataSet &ds)
{
    const QDateTime now = Now();
    // At 14:07:09 with the counter at 7 the OID ends in "140709:000007". The counter advances for
    // each new row, even one cancelled later, so rows started here within one second differ. After
    // 999999 the remainder brings it back to 0, which keeps the text at six digits.
    OidCounter = OidCounter % 1000000;
    ds.SetValue(QStringLiteral("OID"), QStringLiteral("%1:%2")
                                           .arg(now.toString(QStringLiteral("yyMMdd:HHmmss")))
                                           .arg(OidCounter, 6, 10, QLatin1Char('0')));
    ++OidCounter;
    ds.SetValue(QStringLiteral("READOK"), QStringLiteral("T"));
    ds.SetValue(QStringLiteral("WRITEOK"), QStringLiteral("T"));
    ds.SetValue(QStringLiteral("DELETEOK"), QStringLiteral("T"));
    ds.SetValue(QStringLiteral("DUTY"), QStringLiteral("F"));
    ds.SetValue(QStringLiteral("SHARE"), NewUserShare());
    ds.SetValue(QStringLiteral("WDATE"), Today(now));
    ds.SetValue(QStringLiteral("EDATE"), Today(now));
}

bool TfrmUserAdmin::fqrUserBeforePost(SqlDataSet &ds)
{
    // Runs for a new row too, replacing the EDATE from fqrUserNewRecord(). A new row left open
    // past midnight keeps the earlier day in WDATE and gets the day of saving in EDATE.
    ds.SetValue(QStringLiteral("EDATE"), Today(Now()));
    return true;
}

/*
 * Searches the ADDR table by company name, customer name or both, and returns the identifier and
 * names of the row the user picks. Showing the dialog runs a first search; the search button and
 * Enter in the field run it again. The data set is shared between the grid's model and the code: a
 * search refills it, and a choice moves it to the grid's current row before the fields are copied
 * out. ChooseCustomer reads those copies after the dialog ends.
 */
#include "core/ui/Ungetofficeinfo.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/text/Uncodec.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "core/ui/Ungridlook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kSeekLength = 20;
constexpr int kFocusColour = 0xFFDF7C;

} // namespace

QString TfrmGetOfficename::PromptText()
{
    return QString::fromUtf8("검색어 입력해 주세요");
}

TfrmGetOfficename::TfrmGetOfficename(QWidget *owner, QSqlDatabase readDb, QSqlDatabase updateDb) : QDialog(owner)
{
    // Without a valid read connection both connections are taken from Dm, so an update connection
    // passed alone is replaced too. ChooseCustomer relies on this, as it passes neither.
    if (!readDb.isValid() && Dm) {
        readDb = Dm->fdbAddr;
        updateDb = Dm->fdbAddr_update;
    }
    dataSet_ = std::make_unique<SqlDataSet>(readDb, updateDb, QStringLiteral("ADDR"));

    setWindowTitle(QString::fromUtf8("거래처명 또는 고객명으로 검색"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    edSeek = new QLineEdit(PromptText(), this);
    edSeek->setMaxLength(kSeekLength);
    edSeek->setAttribute(Qt::WA_InputMethodEnabled, true);
    edSeek->installEventFilter(this);
    top->addWidget(edSeek, 1);
    cbOffice = new QCheckBox(QString::fromUtf8("회사명"), this);
    cbName = new QCheckBox(QString::fromUtf8("고객명"), this);
    cbOffice->setChecked(true);
    cbName->setChecked(true);
    top->addWidget(cbOffice);
    top->addWidget(cbName);
    // The check boxes choose the columns to search, while the radio buttons choose only the sort
    // order. Sharing one parent makes the two radio buttons exclude each other.
    rbOffice = new QRadioButton(QString::fromUtf8("회사명"), this);
    rbName = new QRadioButton(QString::fromUtf8("고객명"), this);
    rbOffice->setChecked(true);
    top->addWidget(rbOffice);
    top->addWidget(rbName);
    sbSeek = new QPushButton(QString::fromUtf8("검색"), this);
    sbSeek->setAutoDefault(false);
    top->addWidget(sbSeek);
    layout->addLayout(top);

    rdgSeek = new QTableView(this);
    model_ = new DataSetModel(dataSet_.get(), rdgSeek);
    model_->SetColumns({
        {QStringLiteral("NAME"), QString::fromUtf8("이름")},
        {QStringLiteral("CONCERN1"), QString::fromUtf8("관계(1)")},
        {QStringLiteral("CONCERN2"), QString::fromUtf8("관계(2)")},
        {QStringLiteral("TEL1"), QString::fromUtf8("전화(집)")},
        {QStringLiteral("OFFICE"), QString::fromUtf8("회사")},
        {QStringLiteral("TEL2"), QString::fromUtf8("전화(회)")},
        {QStringLiteral("OID"), QStringLiteral("OID")},
    });
    rdgSeek->setModel(model_);
    SetupGrid(rdgSeek);
    DrawGridCell(rdgSeek, kFocusColour, 0);
    layout->addWidget(rdgSeek, 1);

    auto *bottom = new QHBoxLayout;
    Label2 = new QLabel(QString::fromUtf8("선택은 해당라인을 더블클릭하세요 !"), this);
    bottom->addWidget(Label2, 1);
    bcmdSelect = new QPushButton(QString::fromUtf8("현재자료 선택"), this);
    bcmdClose = new QPushButton(QString::fromUtf8("닫기"), this);
    bcmdSelect->setAutoDefault(false);
    bcmdClose->setAutoDefault(false);
    bottom->addWidget(bcmdSelect);
    bottom->addWidget(bcmdClose);
    layout->addLayout(bottom);
    resize(640, 420);

    connect(sbSeek, &QPushButton::clicked, this, &TfrmGetOfficename::sbSeekClick);
    connect(rdgSeek, &QTableView::doubleClicked, this, &TfrmGetOfficename::rdgSeekDblClick);
    // The button takes the same path as the double click and uses the grid's current row.
    connect(bcmdSelect, &QPushButton::clicked, this, &TfrmGetOfficename::rdgSeekDblClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmGetOfficename::bcmdCloseClick);
}

TfrmGetOfficename::~TfrmGetOfficename()
{
    // Members are destroyed before child widgets, so dataSet_ is gone while the grid still exists.
    // Detaching the model first keeps the grid from reading through it.
    rdgSeek->setModel(nullptr);
}

void TfrmGetOfficename::FormShow()
{
    sbSeekClick(); // with the prompt as search word, so the list starts (normally) empty
    edSeek->setFocus();
    // Called directly as well, since the focus event that clears the field may come later or not
    // at all. It has to follow the search, which would otherwise run with an empty word.
    edSeekEnter();
}

void TfrmGetOfficename::sbSeekClick()
{
    // With neither box checked there would be no column to search, so the company name is switched
    // on after the message.
    if (!cbOffice->isChecked() && !cbName->isChecked()) {
        ShowMessage(QString::fromUtf8("검색 항목이 체크되지 않았습니다. \n회사명을 기준으로 검색합니다 !"), this);
        cbOffice->setChecked(true);
    }
    // The old result is closed before the statement is replaced and opened again.
    dataSet_->Close();
    const QString pattern = LikeContainsPattern(edSeek->text());
    QString where;
    QVariantList values;
    if (cbOffice->isChecked() && cbName->isChecked()) {
        where = QStringLiteral("WHERE OFFICE LIKE ? ESCAPE '\\' OR NAME LIKE ? ESCAPE '\\' ");
        // One value for each question mark: the condition on two columns needs the pattern twice.
        // The search word is bound as a value and does not become part of the SQL text.
        values = {pattern, pattern};
    } else if (cbName->isChecked()) {
        where = QStringLiteral("WHERE NAME LIKE ? ESCAPE '\\' ");
        values = {pattern};
    } else {
        where = QStringLiteral("WHERE OFFICE LIKE ? ESCAPE '\\' ");
        values = {pattern};
    }
    // The sort clause is joined directly to the condition, which is why each condition ends in a
    // space.
    const QString order = rbOffice->isChecked() ? QStringLiteral("ORDER BY OFFICE") : QStringLiteral("ORDER BY NAME");
    dataSet_->SetSelectSql(QStringLiteral("SELECT * FROM ADDR ") + where + order, values);
    dataSet_->Open();
    // Selecting the first hit lets the select button work at once; an empty result has no row to
    // select.
    if (model_->rowCount() > 0)
        rdgSeek->selectRow(0);
}

void TfrmGetOfficename::edSeekEnter()
{
    edSeek->clear();
}

void TfrmGetOfficename::rdgSeekDblClick()
{
    // With no result there is nothing to choose, so the dialog stays open.
    if (!dataSet_->IsActive() || dataSet_->IsEmpty())
        return;
    const QModelIndex current = rdgSeek->currentIndex();
    // The data set has its own position, separate from the grid's, and AsString reads from there.
    // Without this move, a click on the third row could return another customer.
    if (current.isValid())
        dataSet_->MoveTo(current.row());
    CustomerChosen = 1;
    // Each value is cut to its own limit of 21, 31 or 41. They are copied before accept, so the
    // caller does not depend on the data set staying open.
    ChosenOid = CutToBytes(dataSet_->AsString(QStringLiteral("OID")), 21);
    ChosenOffice = CutToBytes(dataSet_->AsString(QStringLiteral("OFFICE")), 31);
    ChosenName = CutToBytes(dataSet_->AsString(QStringLiteral("NAME")), 41);
    accept();
}

void TfrmGetOfficename::bcmdCloseClick()
{
    CustomerChosen = 0;
    reject();
}

void TfrmGetOfficename::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmGetOfficename::closeEvent(QCloseEvent *event)
{
    dataSet_->Close();
    QDialog::closeEvent(event);
}

bool TfrmGetOfficename::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edSeek) {
        if (event->type() == QEvent::FocusIn) {
            // Each return to the field starts with an empty search word. The event still goes on,
            // because the edit needs it to show its cursor.
            edSeekEnter();
        } else if (event->type() == QEvent::KeyPress) {
            // edSeekKeyPress: Enter searches and goes no further.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                sbSeekClick();
                // Stops the key here, so the dialog does not act on Enter as well.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<ChosenCustomer> ChooseCustomer(QWidget *owner)
{
    TfrmGetOfficename dialog(owner);
    RunDialog(dialog);
    // Every way out except a choice leaves CustomerChosen at something other than 1 and gives
    // nullopt.
    if (dialog.CustomerChosen != 1)
        return std::nullopt;
    return ChosenCustomer{dialog.ChosenOid, dialog.ChosenOffice, dialog.ChosenName};
}

/*
 * Edits the titles of two date fields and five text fields, and the list of default values kept
 * for each text field. Showing the dialog loads the titles and opens the values of the chosen
 * field; a radio button swaps both. The halves save differently: a title is written when its box
 * loses the focus, while a value stays pending in the dataset until posted. The dataset's state
 * therefore steers the buttons, the grid and the keys.
 */
#include "contacts/Unuserfield.h"

#include "contacts/Uncontactrules.h"
#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/text/Uncodec.h"
#include "core/ui/Undbedit.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"
#include "core/ui/Ungridlook.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFocusEvent>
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

TfrmUserfield::TfrmUserfield(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmUserfield"));
    setWindowTitle(U("사용자 설정"));
    setModal(true);
    Clock = [] { return QDateTime::currentDateTime(); };

    values_ = std::make_unique<SqlDataSet>(Dm ? Dm->fdbAddr : QSqlDatabase(), Dm ? Dm->fdbAddr_update : QSqlDatabase(),
                                           QStringLiteral("USERFLD"),
                                           QStringList{QStringLiteral("OID"), QStringLiteral("USERID"),
                                                       QStringLiteral("OFFICEID")});
    fqrUserfld = values_.get();
    fqrUserfld->OnNewRecord = [this](SqlDataSet &ds) {
        // SORTNO has to follow the pattern OpenValueList filters by: with the third button chosen
        // (id 2) the new row gets USERFLD2 and so turns up in that button's list.
        ds.SetValue(QStringLiteral("OID"), NextContactOid(NewRowCounter, Clock()));
        ds.SetValue(QStringLiteral("OFFICEID"), Dm ? Dm->UserSettings.officeid : QString());
        ds.SetValue(QStringLiteral("USERID"), Dm ? Dm->UserSettings.user_id : QString());
        ds.SetValue(QStringLiteral("SORTNO"), QStringLiteral("USERFLD%1").arg(ChosenField()));
    };
    // The handler uses buttons created further down, so the dataset must stay closed until they
    // exist.
    connect(fqrUserfld, &SqlDataSet::StateChanged, this, [this] { dsUserfldStateChange(); });

    auto *layout = new QVBoxLayout(this);
    auto *titles = new QGridLayout;
    edUserdate0 = new QLineEdit(this);
    edUserdate1 = new QLineEdit(this);
    edUsertitle = new QLineEdit(this);
    edUserdate1->setToolTip(U("(여권만료,다음방문,회원완료 등)"));
    titles->addWidget(new QLabel(U("날짜 항목 1"), this), 0, 0);
    titles->addWidget(edUserdate0, 0, 1);
    titles->addWidget(new QLabel(U("날짜 항목 2"), this), 1, 0);
    titles->addWidget(edUserdate1, 1, 1);
    layout->addLayout(titles);

    auto *choose = new QHBoxLayout;
    rgFldnum = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto *r = new QRadioButton(U("%1 번 항목").arg(i + 1), this);
        rgFldnum->addButton(r, i);
        choose->addWidget(r);
    }
    rgFldnum->button(0)->setChecked(true);
    layout->addLayout(choose);
    auto *title = new QHBoxLayout;
    title->addWidget(new QLabel(U("타이틀(제목)"), this));
    title->addWidget(edUsertitle);
    layout->addLayout(title);

    layout->addWidget(new QLabel(U("▽ 이곳에는 기본값을 입력합니다."), this));
    dgUserfld = new QTableView(this);
    model_ = new DataSetModel(fqrUserfld, this);
    model_->SetColumns({{QStringLiteral("DOC"), U("기본값")}});
    dgUserfld->setModel(model_);
    SetupGrid(dgUserfld, {.selection = QAbstractItemView::ExtendedSelection, .stretchLast = true});
    // setModel gives the view a new selection model, so this connection has to come after it. The
    // dataset follows the grid's row only while browsing; a pending edit or insert keeps its own
    // record.
    connect(dgUserfld->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        if (i.isValid() && fqrUserfld->GetState() == SqlDataSet::State::Browse)
            fqrUserfld->MoveTo(i.row());
    });
    layout->addWidget(dgUserfld, 1);
    dbeDoc = new DbLineEdit(this);
    dbeDoc->Bind(fqrUserfld, QStringLiteral("DOC"));
    dbeDoc->SetMaxBytes(120);
    dbeDoc->installEventFilter(this);
    layout->addWidget(dbeDoc);

    auto *buttons = new QHBoxLayout;
    sbAppend1 = new QPushButton(U("추가"), this);
    sbDelete1 = new QPushButton(U("삭제"), this);
    sbSave1 = new QPushButton(U("저장"), this);
    bcmdClose = new QPushButton(U("닫기"), this);
    for (QPushButton *b : {sbAppend1, sbDelete1, sbSave1, bcmdClose}) {
        // Push buttons in a dialog are auto-default, so Enter in a line edit could otherwise press
        // one.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(sbAppend1, &QPushButton::clicked, this, [this] { sbAppend1Click(); });
    connect(sbDelete1, &QPushButton::clicked, this, [this] { sbDelete1Click(); });
    connect(sbSave1, &QPushButton::clicked, this, [this] { sbSave1Click(); });
    connect(bcmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(rgFldnum, &QButtonGroup::idClicked, this, [this] { rgFldnumClick(); });

    for (QLineEdit *box : {edUserdate0, edUserdate1, edUsertitle}) {
        box->installEventFilter(this);
        // A title never grows beyond its bytes, cut on a whole character.
        connect(box, &QLineEdit::textChanged, this, [this, box](const QString &text) {
            // A Hangul syllable takes two bytes, so A여권만료 has 9 and becomes A여권만 with 7, as the
            // limit of 8 falls inside the last syllable. setText emits textChanged again; that
            // inner call raises the flag for the title box, and this one just returns.
            if (Cp949Length(text) > kUserTitleBytes) {
                box->setText(CutToBytes(text, kUserTitleBytes));
                return;
            }
            if (box == edUsertitle)
                UserFieldsChanged = 1;
        });
        connect(box, &QLineEdit::textEdited, this, [this] { UserFieldsChanged = 1; });
    }
    InstallEnterMovesFocus(this, {edUserdate0, edUserdate1, edUsertitle}, [this](QWidget *) { UserFieldsChanged = 1; });
    resize(420, 480);
}

TfrmUserfield::~TfrmUserfield()
{
    // Runs while the dataset and the buttons still exist, since a state change during closing uses
    // both.
    FormClose();
}

int TfrmUserfield::ChosenField() const
{
    // checkedId is -1 when no button is checked; that counts as the first field.
    return std::max(rgFldnum->checkedId(), 0);
}

void TfrmUserfield::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmUserfield::SetTitleText(QLineEdit *box, const QString &text)
{
    box->setText(CutToBytes(text, kUserTitleBytes));
}

void TfrmUserfield::FormShow()
{
    LoadFieldTitles();
    static const FieldTitleTable kNone;
    const FieldTitleTable &t = Dm ? Dm->UserSettings.field_titles : kNone;
    auto title = [&](const QString &column) {
        QString found;
        LookupFieldTitle(t, column, &found);
        return found;
    };
    SetTitleText(edUserdate0, title(QStringLiteral("EXT1")));
    SetTitleText(edUserdate1, title(QStringLiteral("EXT2")));
    SetTitleText(edUsertitle, title(QStringLiteral("EXTSTR1")));
    // Has to follow the titles, because filling edUsertitle raises the flag.
    UserFieldsChanged = 0;
    closed_ = false;
    OpenValueList();
    dsUserfldStateChange();
}

void TfrmUserfield::OpenValueList()
{
    fqrUserfld->Close();
    fqrUserfld->SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, SORTNO, TITLE, DOC FROM USERFLD "
                                            "WHERE SORTNO = ? ORDER BY DOC"),
                             {QStringLiteral("USERFLD%1").arg(ChosenField())});
    if (fqrUserfld->Open())
        fqrUserfld->First();
}

void TfrmUserfield::rgFldnumClick()
{
    // A value not yet posted belongs to the field chosen before, so it is dropped before the new
    // list opens.
    if (fqrUserfld->GetState() != SqlDataSet::State::Browse)
        fqrUserfld->Cancel();
    OpenValueList();
    static const FieldTitleTable kNone;
    QString found;
    // Titles count from 1 and value lists from 0: button id 2 goes with EXTSTR3 and USERFLD2.
    LookupFieldTitle(Dm ? Dm->UserSettings.field_titles : kNone, QStringLiteral("EXTSTR%1").arg(ChosenField() + 1),
                     &found);
    SetTitleText(edUsertitle, found);
}

void TfrmUserfield::WriteTitle(const QString &fname, QLineEdit *box)
{
    if (!Dm)
        return;
    UpdateColumn(Dm->fdbAddr_update, QStringLiteral("ADDRINFO"), SqlCondition(QStringLiteral("FNAME = ?"), {fname}),
                 QStringLiteral("FTITLE"), CutToBytes(box->text(), kUserTitleBytes));
}

void TfrmUserfield::edUserdate0Exit()
{
    WriteTitle(QStringLiteral("EXT1"), edUserdate0);
}

void TfrmUserfield::edUserdate1Exit()
{
    WriteTitle(QStringLiteral("EXT2"), edUserdate1);
}

void TfrmUserfield::edUsertitleExit()
{
    // Takes the field chosen at this moment, so the focus has to leave the box before another
    // radio button is checked; otherwise the title would go to the new field.
    WriteTitle(QStringLiteral("EXTSTR%1").arg(ChosenField() + 1), edUsertitle);
}

void TfrmUserfield::sbAppend1Click()
{
    // Moving the focus first lets a title box save its text before the insert begins.
    dbeDoc->setFocus();
    if (fqrUserfld->IsActive())
        fqrUserfld->Append();
    dbeDoc->Reload();
}

void TfrmUserfield::sbSave1Click()
{
    // An empty value is not posted; the record stays pending until it is filled in, or cancelled
    // by Escape, a change of field or closing.
    if (dbeDoc->text().isEmpty() || fqrUserfld->GetState() == SqlDataSet::State::Browse)
        return;
    fqrUserfld->Post();
}

void TfrmUserfield::sbDelete1Click()
{
    if (fqrUserfld->IsActive() && !fqrUserfld->IsEmpty() && fqrUserfld->GetState() == SqlDataSet::State::Browse)
        fqrUserfld->Delete();
}

void TfrmUserfield::dsUserfldStateChange()
{
    // A closed dataset counts as not changing, so adding and deleting stay enabled; their handlers
    // test IsActive themselves.
    const bool changing = fqrUserfld->GetState() == SqlDataSet::State::Edit
                          || fqrUserfld->GetState() == SqlDataSet::State::Insert;
    sbAppend1->setEnabled(!changing);
    sbDelete1->setEnabled(!changing);
    sbSave1->setEnabled(changing);
}

void TfrmUserfield::FormClose()
{
    if (closed_)
        return;
    // Makes a later call, such as the destructor's after closeEvent, return at once; FormShow
    // clears it.
    closed_ = true;
    if (fqrUserfld->GetState() != SqlDataSet::State::Browse)
        fqrUserfld->Cancel();
    fqrUserfld->Close();
    // Brings the titles written by WriteTitle into the user settings.
    LoadFieldTitles();
}

void TfrmUserfield::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

bool TfrmUserfield::eventFilter(QObject *watched, QEvent *event)
{
    // Saves the title without consuming the event, as the line edit needs it for its own focus
    // handling.
    if (event->type() == QEvent::FocusOut) {
        if (watched == edUserdate0)
            edUserdate0Exit();
        else if (watched == edUserdate1)
            edUserdate1Exit();
        else if (watched == edUsertitle)
            edUsertitleExit();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = IsEnterKey(key);
        if (watched == dbeDoc) {
            const auto state = fqrUserfld->GetState();
            const bool changing = state == SqlDataSet::State::Edit || state == SqlDataSet::State::Insert;
            if (enter) {
                if (!dbeDoc->text().isEmpty() && changing)
                    fqrUserfld->Post();
                // Consumed even when nothing was posted, so Enter does not reach the dialog.
                return true;
            }
            // Escape undoes the typing and is consumed; passed on, it would close the dialog.
            if (key == Qt::Key_Escape) {
                if (changing)
                    fqrUserfld->Cancel();
                dbeDoc->Reload();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

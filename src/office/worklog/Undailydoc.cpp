/*
 * Shows one day of the work log: a calendar and the day's entries at the left, the current entry
 * with its memos at the right. shown_ holds the day. Changes of month, year or author go through
 * ShowMonth, a click on a day through the calendar's onSelectCell, and both save typed work first,
 * then test the connection, then load and put the old day back if the load fails. The dataset's
 * signals keep fields, rights and buttons in step, while rules installed on it check each post and
 * delete against the server's row. Unsaved entries can be kept as drafts and offered again at the
 * next opening.
 */
#include "office/worklog/Undailydoc.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/data/Unreadagain.h"
#include "core/data/Unrecordoid.h"
#include "core/ui/Ungetdate.h"
#include "core/text/Unrtf.h"
#include "core/ui/Undbedit.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "office/Unofficeui.h"
#include "office/schedule/Undaycalendar.h"
#include "office/richtext/Unrichedit.h"
#include "printing/Unprnother.h"
#include "core/text/Untext.h"
#include "core/ui/Ungridlook.h"

#include <QTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Pads to two digits, 7 to "07". The dates are compared as text in the queries, which works only
// with fixed widths.
QString Two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString WorkLogUnreadText()
{
    return QString::fromUtf8("업무일지를 읽지 못했습니다. 보이는 날은 그대로 두고, 다시 연결되면 새로 읽습니다.");
}

constexpr int kFirstListYear = 1882;
constexpr int kLastListYear = 2039;
// A year typed into the box may go one past the list. For 2040 the list has no item, and SetCombos
// writes the year as edit text instead.
constexpr int kLastTypedYear = 2040;

// A stored text or text blob as a comparable text; NULL and empty are the same.
QString Text(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Set on the work log's set when its save rule could not read the entry from the server.
constexpr char kAuthorNotRead[] = "workLogAuthorNotRead";

// The order is tied to the SELECT in BeforePost: field i here is compared with result column i, 0
// to 9, and CHKDOC follows as column 10. A field added here has to be added there at the same
// place.
const QStringList &AuthorFields()
{
    static const QStringList fields{QStringLiteral("USERID"), QStringLiteral("USERNAME"), QStringLiteral("OFFICEID"),
                                    QStringLiteral("TITLE"),  QStringLiteral("WDATE"),    QStringLiteral("WTIME"),
                                    QStringLiteral("EDATE"),  QStringLiteral("ETIME"),    QStringLiteral("WORKDOC"),
                                    QStringLiteral("NEXTDOC")};
    return fields;
}

// True when the document holds other than the stored memo `stored` shows.
bool TypedOver(const QTextDocument &doc, const QString &stored)
{
    // The stored text is read into a second document and written out again, because the same
    // content can be stored as different RTF. Comparing two results of the same writer leaves only
    // real differences. The default font is copied first so that it does not count as one.
    QTextDocument read;
    read.setDefaultFont(doc.defaultFont());
    RtfToDocument(stored, read);
    return read.toPlainText() != doc.toPlainText() || DocumentToRtf(read) != DocumentToRtf(doc);
}

} // namespace

WorkLogRights WorkLogRightsOf(const QString &userId, const QString &userName, int deleteOk, const QString &share)
{
    WorkLogRights r;
    r.userId = userId;
    r.userName = userName;
    r.mayDelete = deleteOk != 0;
    // The flag is the 18th character, at index 17. A shorter text has no flag and gives false, and
    // so does a character other than 1.
    r.seeAll = share.size() > 17 && share.at(17) == QLatin1Char('1');
    return r;
}

QString WorkLogAuthorFilter(const WorkLogRights &rights, const QString &chosenUserId)
{
    // An empty result means no author condition in the queries. Without seeAll the chosen id is
    // ignored, so the combo box cannot widen what is read.
    return rights.seeAll ? chosenUserId : rights.userId;
}

void InstallWorkLogRules(SqlDataSet &dataSet, const WorkLogRights &rights)
{
    // The rules capture a copy of the rights, so a later change to the caller's rights does not
    // reach them. They guard a post or delete however it was started, also where the window's own
    // checks were passed with rows read long ago.
    DataSetRules rules;
    rules.BeforePost = [rights](SqlDataSet &ds) {
        if (rights.userId.isEmpty())
            return false;
        // A new row has no stored counterpart to compare with, so its own author field decides.
        if (ds.GetState() == SqlDataSet::State::Insert)
            return ds.AsString(QStringLiteral("USERID")) == rights.userId;
        // The row as the table holds it decides, not the row as the window has it.
        QSqlQuery q(ds.ReadDatabase());
        q.prepare(QStringLiteral("SELECT USERID, USERNAME, OFFICEID, TITLE, WDATE, WTIME, EDATE, ETIME, WORKDOC, NEXTDOC, "
                                 "CHKDOC FROM DAILYDOC WHERE OID = ?"));
        q.addBindValue(ds.Value(QStringLiteral("OID")));
        if (!q.exec()) {
            // Not read is not refused: the server's failure is told as such, not as another's entry.
            ds.setProperty(kAuthorNotRead, true);
            ReportDatabaseError(q.lastError());
            return false;
        }
        // The entry is no longer in the table, so there is nothing to compare with and the post is
        // refused.
        if (!q.next())
            return false;
        // The two sides of an entry are kept apart. Its author may change the author's fields but
        // must leave CHKDOC as stored; another user may change CHKDOC only if the ten author
        // fields equal the stored ones. An author whose entry received a comment after it was read
        // is therefore refused, instead of wiping the comment.
        const bool own = Text(q.value(0)) == rights.userId;
        if (own)
            return Text(q.value(10)) == Text(ds.Value(QStringLiteral("CHKDOC")));
        for (int i = 0; i < AuthorFields().size(); ++i)
            if (Text(q.value(i)) != Text(ds.Value(AuthorFields().at(i))))
                return false;
        return true;
    };
    rules.BeforeDelete = [rights](SqlDataSet &ds) {
        // The delete right is needed in all cases, and an administrator then needs no further
        // check. For others the stored author decides, and a failed read or a missing row refuses
        // the delete.
        if (!rights.mayDelete || rights.userId.isEmpty())
            return false;
        if (rights.IsAdmin())
            return true;
        QSqlQuery q(ds.ReadDatabase());
        q.prepare(QStringLiteral("SELECT USERID FROM DAILYDOC WHERE OID = ?"));
        q.addBindValue(ds.Value(QStringLiteral("OID")));
        return q.exec() && q.next() && Text(q.value(0)) == rights.userId;
    };
    dataSet.AddRules(std::move(rules));
}

// ---------------------------------------------------------------------------------------

TfrmDailyDoc::TfrmDailyDoc(QWidget *owner, const WorkLogRights *rights) : QWidget(owner)
{
    setObjectName(QStringLiteral("frmDailyDoc"));
    setWindowTitle(U("업무일지"));
    // Rights handed in take precedence over those of the logged-in user. With neither, rights_
    // keeps its initial values.
    if (rights)
        rights_ = *rights;
    else if (Dm)
        rights_ = WorkLogRightsOf(Dm->UserSettings.user_id, Dm->UserSettings.name, Dm->UserSettings.DELETEOK,
                                  Dm->UserSettings.SHARE);
    const QDate today = QDate::currentDate();
    shown_ = {today.year(), today.month(), today.day()};

    fqrList = new SqlDataSet(Dm ? Dm->fdbAddr : QSqlDatabase(), Dm ? Dm->fdbAddr_update : QSqlDatabase(),
                             QStringLiteral("DAILYDOC"), {QStringLiteral("OID")}, this);
    // A new entry the server may have kept and the user gave up: the day read again shows it if
    // it was kept, so that it is not written a second time.
    showAgain_ = new ReadAgainWhenBack(fqrList, [this] { ShowMonth(shown_); }, this);
    InstallWorkLogRules(*fqrList, rights_);
    // A new entry is dated with the current day and time, whatever day the calendar shows. The
    // author is taken from rights_, which is what BeforePost compares for an inserted row.
    fqrList->OnNewRecord = [this](SqlDataSet &ds) {
        const QDateTime now = QDateTime::currentDateTime();
        ds.SetValue(QStringLiteral("OID"), NewRecordOid());
        ds.SetValue(QStringLiteral("OFFICEID"), Dm ? Dm->UserSettings.officeid : QString());
        ds.SetValue(QStringLiteral("USERID"), rights_.userId);
        ds.SetValue(QStringLiteral("USERNAME"), rights_.userName);
        ds.SetValue(QStringLiteral("WDATE"), now.toString(QStringLiteral("yyyy-MM-dd")));
        ds.SetValue(QStringLiteral("WTIME"), now.toString(QStringLiteral("HH:mm")));
        ds.SetValue(QStringLiteral("EDATE"), now.toString(QStringLiteral("yyyy-MM-dd")));
        ds.SetValue(QStringLiteral("ETIME"), now.toString(QStringLiteral("HH:mm")));
        ds.SetValue(QStringLiteral("TITLE"), U("업무일지"));
    };
    // The month is read again after each post and delete because a mark in the calendar may appear
    // or go, and an entry whose date was changed has to leave the day's list.
    fqrList->AfterPost = [this](SqlDataSet &) { ShowMonth(shown_); };
    fqrList->AfterDelete = [this](SqlDataSet &) { ShowMonth(shown_); };

    labTitle = MakeTitleStrip(this, U("◈  업무일지  ◈"));

    // Left: the date panel, the calendar, the author filter and the day's list.
    auto tool = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    auto big = [this](const char *name) {
        auto *l = new QLabel(this);
        if (name)
            l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 3);
        l->setFont(f);
        return l;
    };
    sbYear_before = tool("sbYear_before", QStringLiteral("◀◀"), U("전년도"));
    sbMonth_before = tool("sbMonth_before", QStringLiteral("◀"), U("전달"));
    sbMonth_next = tool("sbMonth_next", QStringLiteral("▶"), U("다음달"));
    sbYear_next = tool("sbYear_next", QStringLiteral("▶▶"), U("다음년도"));
    lbYear = big("lbYear");
    lbMon = big("lbMon");
    lbDay = big("lbDay");
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(sbYear_before);
    dateRow->addWidget(sbMonth_before);
    dateRow->addWidget(lbYear);
    dateRow->addWidget(new QLabel(U("년"), this));
    dateRow->addWidget(lbMon);
    dateRow->addWidget(new QLabel(U("월"), this));
    dateRow->addWidget(lbDay);
    dateRow->addWidget(new QLabel(U("일"), this));
    dateRow->addWidget(sbMonth_next);
    dateRow->addWidget(sbYear_next);
    dateRow->addStretch(1);
    cbYear = new QComboBox(this);
    cbYear->setObjectName(QStringLiteral("cbYear"));
    cbYear->setEditable(true);
    cbYear->lineEdit()->setMaxLength(4);
    cbYear->setInsertPolicy(QComboBox::NoInsert);
    for (int y = kFirstListYear; y <= kLastListYear; ++y)
        cbYear->addItem(QString::number(y));
    cbMonth = new QComboBox(this);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    for (int m = 1; m <= 12; ++m)
        cbMonth->addItem(Two(m));
    auto *combos = new QHBoxLayout;
    combos->addWidget(cbYear);
    combos->addWidget(cbMonth);
    combos->addStretch(1);
    sgCalender = new TDayCalendar(this);
    sgCalender->setObjectName(QStringLiteral("sgCalender"));
    // The range test protects the array index; entryCount has 32 places so that a day number is
    // its own index and place 0 stays unused.
    sgCalender->hasMark = [this](int day) { return day >= 1 && day <= 31 && entryCount[size_t(day)] > 0; };
    // Runs before the calendar moves its selection, so a false leaves the old day marked. Typed
    // work is settled first, since loading another day replaces the rows it belongs to. Only then
    // is shown_.day changed, because LoadDayList builds its query from it.
    sgCalender->onSelectCell = [this](int row, int column) {
        const int day = sgCalender->DayAt(row, column);
        if (day <= 0)
            return false;
        if (!LeaveTypedEntry())
            return false;
        // As another month: a server that is gone keeps the day shown, and the day clicked is
        // shown once the connection is back.
        if (Dm && Dm->IsDatabaseConnected() && !Dm->ConnectionAnswers(WorkLogUnreadText())) {
            const daily::ShownDate clicked{shown_.year, shown_.month, day};
            showAgain_->Keep([this, clicked] { ShowMonth(clicked); });
            return false;
        }
        // A day remembered from an earlier failed read is forgotten, or it would replace this one
        // when the connection returns.
        showAgain_->Drop();
        const int before = shown_.day;
        shown_.day = day;
        lbDay->setText(Two(day));
        if (!LoadDayList()) {
            // The list still holds the day that was shown.
            shown_.day = before;
            lbDay->setText(Two(before));
            return false;
        }
        return true;
    };
    pnSeekname = new QWidget(this);
    pnSeekname->setObjectName(QStringLiteral("pnSeekname"));
    cblUser = new QComboBox(pnSeekname);
    cblUser->setObjectName(QStringLiteral("cblUser"));
    btnSeekrun = new QPushButton(U("검색"), pnSeekname);
    btnSeekrun->setObjectName(QStringLiteral("btnSeekrun"));
    auto *seek = new QHBoxLayout(pnSeekname);
    seek->setContentsMargins(0, 0, 0, 0);
    seek->addWidget(new QLabel(U("작성자"), pnSeekname));
    seek->addWidget(cblUser, 1);
    seek->addWidget(btnSeekrun);

    rdgList = new QTableView(this);
    rdgList->setObjectName(QStringLiteral("rdgList"));
    model_ = new DataSetModel(fqrList, rdgList);
    model_->SetColumns({{QStringLiteral("USERNAME"), U("작성자")}, {QStringLiteral("TITLE"), U("주요내용")}});
    rdgList->setModel(model_);
    rdgList->setColumnWidth(0, 73);
    rdgList->setColumnWidth(1, 253);
    SetupGrid(rdgList, {.stretchLast = true});
    if (auto *delegate = DrawGridCell(rdgList, 0xFFF4D4, 0)) {
        delegate->baseColours = [](const QModelIndex &index) -> std::optional<GridCellColours> {
            if (index.column() == 0)
                return GridCellColours{Qt::black, QColor(201, 209, 250)};
            return std::nullopt;
        };
    }
    auto *left = new QVBoxLayout;
    left->addLayout(dateRow);
    left->addLayout(combos);
    left->addWidget(sgCalender);
    left->addWidget(pnSeekname);
    left->addWidget(rdgList, 1);

    // Right: the entry.
    DBText1 = new QLabel(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    dbeWdate = new DbLineEdit(this);
    dbeWdate->setObjectName(QStringLiteral("dbeWdate"));
    dbeWdate->Bind(fqrList, QStringLiteral("WDATE"));
    dbeWdate->setFocusPolicy(Qt::ClickFocus);
    dbeWdate->setReadOnly(true);
    sbWdate = tool("sbWdate", QStringLiteral("..."), QString());
    dbeTitle = new DbLineEdit(this);
    dbeTitle->setObjectName(QStringLiteral("dbeTitle"));
    dbeTitle->Bind(fqrList, QStringLiteral("TITLE"));
    dbeTitle->SetMaxBytes(160);
    toolbar = new RichTextToolbar(this);
    auto rich = [this](const char *name, const char *field) {
        auto *e = new DbRichEdit(this);
        e->setObjectName(QLatin1String(name));
        e->Bind(fqrList, QLatin1String(field));
        return e;
    };
    rdbMemo = rich("rdbMemo", "WORKDOC");
    rdbMemo_nextday = rich("rdbMemo_nextday", "NEXTDOC");
    rdMemo_master = rich("rdMemo_master", "CHKDOC");
    toolbar->Attach(rdbMemo);
    // Only the formatting of the toolbar serves the work log.
    for (QToolButton *b : {toolbar->sbUndo, toolbar->sbCut, toolbar->sbCopy, toolbar->sbPaste, toolbar->SpeedButton1,
                           toolbar->sbSavemm})
        if (b)
            b->hide();
    puEdit = new QMenu(this);
    puEdit->setObjectName(QStringLiteral("puEdit"));
    AddStampItems(puEdit, this, [this](const QString &stamp) {
        // A stamp goes in only where the memo may be typed in, so the menu cannot alter another
        // author's text.
        if (!rdbMemo->isReadOnly())
            InsertRichText(rdbMemo, fqrList, stamp);
    });
    rdbMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rdbMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { puEdit->popup(rdbMemo->viewport()->mapToGlobal(pos)); });

    auto push = [this](const char *name, const QString &text, const QString &hint = QString()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        return b;
    };
    sbAppend = push("sbAppend", U("신규(&N)"), U("추가"));
    sbDelete = push("sbDelete", U("삭제"));
    sbSave = push("sbSave", U("저장"));
    sbPrint = push("sbPrint", U("프린트"));
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(U("작성자"), this));
    head->addWidget(DBText1, 1);
    head->addWidget(new QLabel(U("작성일"), this));
    head->addWidget(dbeWdate);
    head->addWidget(sbWdate);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(U("주요내용"), this));
    titleRow->addWidget(dbeTitle, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(toolbar, 1);
    for (QPushButton *b : {sbAppend, sbDelete, sbSave, sbPrint})
        buttons->addWidget(b);
    auto *right = new QVBoxLayout;
    right->addLayout(head);
    right->addLayout(titleRow);
    right->addLayout(buttons);
    right->addWidget(new QLabel(U("금일"), this));
    right->addWidget(rdbMemo, 3);
    right->addWidget(new QLabel(U("예정"), this));
    right->addWidget(rdbMemo_nextday, 2);
    right->addWidget(new QLabel(U("댓글"), this));
    right->addWidget(rdMemo_master, 1);

    auto *body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(labTitle);
    layout->addLayout(body, 1);

    // The handlers call these two members, not the dialogs directly, so either can be replaced
    // without touching the handlers. A result of 1 from PickDate counts as a date chosen.
    pickDate = [this](const QString &start, QString &chosen) { return PickDate(this, start, chosen) == 1; };
    previewReport = [this](TWorkLogReport &report) { report.Report().Preview(this); };

    connect(sbYear_before, &QToolButton::clicked, this, [this] { StepYear(-1); });
    connect(sbYear_next, &QToolButton::clicked, this, [this] { StepYear(1); });
    connect(sbMonth_before, &QToolButton::clicked, this, &TfrmDailyDoc::PrevMonth);
    connect(sbMonth_next, &QToolButton::clicked, this, &TfrmDailyDoc::NextMonth);
    connect(sgCalender, &TDayCalendar::monthStepRequested, this, [this](int step) {
        if (step < 0)
            PrevMonth();
        else
            NextMonth();
    });
    // Runs on each typed character. Only leading digits count, so "2024x" reads as 2024, and "20"
    // on the way to it is below the first year and ignored. yearGuard_ shuts out changes made by
    // SetCombos, and the shown year itself causes no reload.
    connect(cbYear, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (yearGuard_)
            return;
        int digits = 0;
        while (digits < text.size() && text.at(digits).isDigit())
            ++digits;
        const int year = text.left(digits).toInt();
        if (year < kFirstListYear || year > kLastTypedYear || year == shown_.year)
            return;
        ShowMonth(daily::ClampDay({year, shown_.month, shown_.day}));
    });
    // activated is sent for a user's choice only, so SetCombos can set the month without a guard
    // like the year's. Index 0 is January, hence the + 1.
    connect(cbMonth, &QComboBox::activated, this,
            [this](int index) { ShowMonth(daily::ClampDay({shown_.year, index + 1, shown_.day})); });
    connect(btnSeekrun, &QPushButton::clicked, this, &TfrmDailyDoc::btnSeekrunClick);
    connect(sbAppend, &QPushButton::clicked, this, &TfrmDailyDoc::sbAppendClick);
    connect(sbSave, &QPushButton::clicked, this, [this] { sbSaveClick(); });
    connect(sbDelete, &QPushButton::clicked, this, &TfrmDailyDoc::sbDeleteClick);
    connect(sbWdate, &QToolButton::clicked, this, &TfrmDailyDoc::sbWdateClick);
    connect(sbPrint, &QPushButton::clicked, this, &TfrmDailyDoc::sbPrintClick);
    FollowCursor(rdgList, fqrList);
    connect(fqrList, &SqlDataSet::CurrentChanged, this, &TfrmDailyDoc::ApplyRowRights);
    connect(fqrList, &SqlDataSet::DataReset, this, &TfrmDailyDoc::ApplyRowRights);
    // The documents show the current row; an edit that has just begun keeps what is typed.
    connect(fqrList, &SqlDataSet::CurrentChanged, this, &TfrmDailyDoc::ReloadDocuments);
    connect(fqrList, &SqlDataSet::DataReset, this, &TfrmDailyDoc::ReloadDocuments);
    // On entering Edit the field values are copied before typing changes them; DraftOfUnsavedWork
    // compares with this copy to tell which pieces were typed over. The documents are reloaded for
    // the other states only, since a reload at the start of an edit would erase the character that
    // started it.
    connect(fqrList, &SqlDataSet::StateChanged, this, [this](SqlDataSet::State state) {
        if (state == SqlDataSet::State::Edit) {
            editStart_.clear();
            for (const QString &field : fqrList->FieldNames())
                editStart_.insert(field, fqrList->Value(field));
        }
        if (state != SqlDataSet::State::Edit)
            ReloadDocuments();
        ApplyRowRights();
        UpdateButtons();
    });
    UpdateButtons();
}

TfrmDailyDoc::~TfrmDailyDoc()
{
    // The view lets go of the model before the child objects are destroyed, so it cannot reach
    // rows of a dataset that is already gone.
    rdgList->setModel(nullptr);
}

void TfrmDailyDoc::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window is shown again after being hidden or restored. Without the flag each time would
    // load the day anew and offer the drafts again.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TfrmDailyDoc::FormShow()
{
    // The authors come before ShowMonth because its two queries take their author condition from
    // the combo box.
    FillAuthors();
    pnSeekname->setVisible(rights_.seeAll);
    ShowMonth(shown_);
    sgCalender->setFocus();
    // An entry kept at the last end of the program, once the window is up.
    QTimer::singleShot(0, this, [this] { OfferDrafts(); });
}

void TfrmDailyDoc::FillAuthors()
{
    const QSignalBlocker block(cblUser);
    cblUser->clear();
    cblUser->addItem(U("전체"), QString());
    // Without the right to see all, the list holds the user alone and USERINFO is not read.
    if (!rights_.seeAll) {
        cblUser->clear();
        cblUser->addItem(rights_.userName, rights_.userId);
        return;
    }
    if (!Dm)
        return;
    QSqlQuery q(Dm->fdbAddr);
    if (!q.exec(QStringLiteral("SELECT USERID, NAME FROM USERINFO ORDER BY NAME, USERID"))) {
        ReportDatabaseError(q.lastError());
        return;
    }
    // The names are collected first because a repeat is known only once all are read. If u1 and u2
    // are both called A, they appear as "A (u1)" and "A (u2)"; a user without a name also gets the
    // id.
    QStringList names;
    QList<QPair<QString, QString>> users;
    while (q.next()) {
        users.append({Text(q.value(0)), Text(q.value(1))});
        names << Text(q.value(1));
    }
    // Two users of one name are told apart by their ids.
    for (const auto &[id, name] : users)
        cblUser->addItem(names.count(name) > 1 || name.isEmpty() ? QStringLiteral("%1 (%2)").arg(name, id) : name, id);
}

QString TfrmDailyDoc::ChosenAuthor() const
{
    return WorkLogAuthorFilter(rights_, cblUser->currentData().toString());
}

void TfrmDailyDoc::ShowMonth(daily::ShownDate date)
{
    // Stops a date outside the calendar's range before anything is saved or read.
    if (daily::DaysInMonth(date.year, date.month) <= 0)
        return;
    // Comes first because a refused save must leave the day as it is. The user may already have
    // picked another year or month in the boxes, so SetCombos returns them to the shown day.
    if (!LeaveTypedEntry()) {
        SetCombos();
        return;
    }
    // A server that is gone would leave an empty day, read as "nothing written": the day shown
    // stays, the user is told, and the day asked for is shown once the connection is back.
    if (Dm && Dm->IsDatabaseConnected() && !Dm->ConnectionAnswers(WorkLogUnreadText())) {
        showAgain_->Keep([this, date] { ShowMonth(date); });
        SetCombos();
        return;
    }
    showAgain_->Drop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The old day and its counts are kept until the list has loaded, since the steps below
    // overwrite both. The counts are read before the drawing because hasMark looks at them.
    const daily::ShownDate before = shown_;
    const std::array<int, 32> countsBefore = entryCount;
    shown_ = daily::ClampDay(date);
    CountMonthEntries();
    DrawShownDay();
    if (!LoadDayList()) {
        // The list still holds the day that was shown: so do the calendar and its marks.
        shown_ = before;
        entryCount = countsBefore;
        DrawShownDay();
    }
    QApplication::restoreOverrideCursor();
}

void TfrmDailyDoc::DrawShownDay()
{
    // The grid has to be set before CellOfDay, which searches it for the day.
    sgCalender->SetGrid(daily::MakeDayGrid(shown_.year, shown_.month), daily::DaysInMonth(shown_.year, shown_.month));
    int row = 1;
    int column = 0;
    if (sgCalender->CellOfDay(shown_.day, row, column)) {
        // The owner's function is taken off while the cell is selected. It would otherwise treat
        // this as a click, settle typed work and load the list once more, although ShowMonth does
        // that itself.
        const auto hook = std::move(sgCalender->onSelectCell);
        sgCalender->onSelectCell = nullptr;
        sgCalender->SelectCell(row, column);
        sgCalender->onSelectCell = hook;
    }
    lbYear->setText(QStringLiteral("%1").arg(shown_.year, 4, 10, QLatin1Char('0')));
    lbMon->setText(Two(shown_.month));
    lbDay->setText(Two(shown_.day));
    SetCombos();
    sgCalender->update();
}

void TfrmDailyDoc::SetCombos()
{
    // Setting the year changes the box's text, which would start ShowMonth again through
    // currentTextChanged. The guard covers both ways of setting it, by list index and as edit
    // text.
    yearGuard_ = true;
    const int index = cbYear->findText(QString::number(shown_.year));
    if (index >= 0)
        cbYear->setCurrentIndex(index);
    else
        cbYear->setEditText(QString::number(shown_.year));
    yearGuard_ = false;
    cbMonth->setCurrentIndex(shown_.month - 1);
}

void TfrmDailyDoc::CountMonthEntries()
{
    // Cleared before the query, so a failed read leaves no marks of the month before.
    entryCount.fill(0);
    if (!Dm)
        return;
    // For March 2024 the pattern is "2024-03-%". The day is then cut from position 8 of the stored
    // date: "2024-03-07" gives 7. A text without a day from 1 to 31 there is not counted.
    const QString prefix = QStringLiteral("%1-%2-").arg(shown_.year, 4, 10, QLatin1Char('0')).arg(Two(shown_.month));
    const QString author = ChosenAuthor();
    QSqlQuery q(Dm->fdbAddr);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT WDATE FROM DAILYDOC WHERE WDATE LIKE ?")
              + (author.isEmpty() ? QString() : QStringLiteral(" AND USERID = ?")));
    q.addBindValue(prefix + QLatin1Char('%'));
    if (!author.isEmpty())
        q.addBindValue(author);
    if (!q.exec()) {
        ReportDatabaseError(q.lastError());
        return;
    }
    while (q.next()) {
        const int day = Text(q.value(0)).mid(8, 2).toInt();
        if (day >= 1 && day <= 31)
            ++entryCount[size_t(day)];
    }
}

// False means that the day shown before is still in the list, and the caller must return shown_ to
// it. True means that the list is loaded, or that none was open before and there is nothing to go
// back to.
bool TfrmDailyDoc::LoadDayList()
{
    const QString day = QStringLiteral("%1-%2-%3").arg(shown_.year, 4, 10, QLatin1Char('0')).arg(Two(shown_.month), Two(shown_.day));
    const QString author = ChosenAuthor();
    // The upper bound is the day with "~" added, which in ASCII sorts after digits, blanks and
    // letters. A date with a time behind it, "2024-03-07 09:10", is thus found for 2024-03-07, and
    // "2024-03-08" is not.
    QVariantList values{day, day + QLatin1Char('~')};
    QString sql = QStringLiteral("SELECT * FROM DAILYDOC WHERE WDATE >= ? AND WDATE < ?");
    if (!author.isEmpty()) {
        sql += QStringLiteral(" AND USERID = ?");
        values << author;
    }
    sql += QStringLiteral(" ORDER BY WDATE, WTIME, USERNAME, OID");
    const bool shownBefore = fqrList->IsActive();
    if (!fqrList->OpenInstead([&] { fqrList->SetSelectSql(sql, values); })) {
        // The wanted day is copied into the function kept for later, because the caller puts
        // shown_ back as soon as this returns false.
        if (Dm && Dm->IsConnectionLost()) {
            // Lost in the middle of the read.
            showAgain_->Keep([this, shown = shown_] { ShowMonth(shown); });
            Dm->ConnectionAnswers(WorkLogUnreadText());
        }
        ApplyRowRights();
        return !shownBefore;
    }
    ApplyRowRights();
    return true;
}

void TfrmDailyDoc::PrevMonth()
{
    // January steps to December of the year before: 2024-01 gives 2023-12. The day goes through
    // ClampDay because the shown one, such as 31, may not exist in the new month.
    ShowMonth(daily::ClampDay(shown_.month == 1 ? daily::ShownDate{shown_.year - 1, 12, shown_.day}
                                                : daily::ShownDate{shown_.year, shown_.month - 1, shown_.day}));
}

void TfrmDailyDoc::NextMonth()
{
    ShowMonth(daily::ClampDay(shown_.month == 12 ? daily::ShownDate{shown_.year + 1, 1, shown_.day}
                                                 : daily::ShownDate{shown_.year, shown_.month + 1, shown_.day}));
}

void TfrmDailyDoc::StepYear(int delta)
{
    // The day can be missing here too: one year on from 2024-02-29 there is no 29 February.
    ShowMonth(daily::ClampDay({shown_.year + delta, shown_.month, shown_.day}));
}

void TfrmDailyDoc::btnSeekrunClick()
{
    // The same day is shown again, so that the chosen author applies to the calendar marks and the
    // list together.
    ShowMonth(shown_);
}

bool TfrmDailyDoc::LeaveTypedEntry()
{
    // Another day's list would drop the entry being typed with the day's rows: it is saved, as
    // the window's close saves it (one without any text goes). A save not taken keeps it typed,
    // and the day with it.
    return !Pending() || SettleUnsavedWork() == Settled::Done;
}

bool TfrmDailyDoc::Pending() const
{
    return fqrList->GetState() == SqlDataSet::State::Insert || fqrList->GetState() == SqlDataSet::State::Edit;
}

bool TfrmDailyDoc::IsOwnRow() const
{
    // A new row belongs to this user from the start. For a stored row the author as last read
    // decides, which is enough to lock fields; BeforePost asks the server again at the save.
    if (fqrList->GetState() == SqlDataSet::State::Insert)
        return true;
    return fqrList->IsActive() && fqrList->RecNo() >= 0 && fqrList->AsString(QStringLiteral("USERID")) == rights_.userId;
}

void TfrmDailyDoc::ApplyRowRights()
{
    const bool hasRow = fqrList->IsActive() && (fqrList->RecNo() >= 0 || fqrList->GetState() == SqlDataSet::State::Insert);
    // Follows the split that BeforePost enforces: on an own entry the title, date and both memos
    // are open and the comment is locked, on another's it is the reverse. Without a row all of
    // them are locked.
    const bool own = hasRow && IsOwnRow();
    rdbMemo->setReadOnly(!own);
    rdbMemo_nextday->setReadOnly(!own);
    dbeTitle->setReadOnly(!own);
    sbWdate->setEnabled(own);
    toolbar->setEnabled(own);
    rdMemo_master->setReadOnly(!hasRow || own);
    DBText1->setText(hasRow ? fqrList->AsString(QStringLiteral("USERNAME")) : QString());
}

void TfrmDailyDoc::ReloadDocuments()
{
    rdbMemo->Reload();
    rdbMemo_nextday->Reload();
    rdMemo_master->Reload();
}

void TfrmDailyDoc::UpdateButtons()
{
    // While an entry is being changed only save and cancel make sense, so delete and print are off
    // and the append button becomes the cancel button.
    const bool pending = Pending();
    // Without the delete right the button stays off, as the contact list's delete does.
    sbDelete->setEnabled(rights_.mayDelete && !pending);
    sbPrint->setEnabled(!pending);
    sbSave->setEnabled(pending);
    sbAppend->setText(pending ? U("취소(&C)") : U("신규(&N)"));
}

void TfrmDailyDoc::WriteDocuments()
{
    // Only the side this user may change is written. Writing a memo back can alter its RTF
    // although nobody typed in it, and BeforePost would then see a changed field and refuse the
    // post.
    if (IsOwnRow()) {
        rdbMemo->WriteToField();
        rdbMemo_nextday->WriteToField();
    } else {
        rdMemo_master->WriteToField();
    }
}

void TfrmDailyDoc::sbAppendClick()
{
    // The button serves as cancel during a change, and the change is dropped without a question.
    if (Pending())
        fqrList->Cancel();
    else
        fqrList->Append();
    // The new-row rule fills the row after the controls were told of the new state.
    dbeTitle->Reload();
    dbeWdate->Reload();
    ApplyRowRights();
    dbeTitle->setFocus();
}

bool TfrmDailyDoc::sbSaveClick()
{
    // Nothing to save counts as success, so callers can go on.
    if (!Pending())
        return true;
    // The memos are put into their fields before Post, since the rule and the table see the fields
    // and not the documents.
    WriteDocuments();
    // Cleared before each try; a mark left by an earlier failed read would otherwise silence the
    // message of a real refusal.
    fqrList->setProperty(kAuthorNotRead, QVariant());
    if (!fqrList->Post()) {
        // A rule's refusal is known only by this exact text, which has to agree with what the
        // dataset sets. Any other error is shown as a database error.
        const bool refused = fqrList->LastError() == QLatin1String("post refused");
        // The rule could not read the entry's author (a server held or gone): told already.
        if (refused && fqrList->property(kAuthorNotRead).toBool())
            return false;
        if (refused)
            ShowMessage(U("업무일지는 작성자 본인만 수정할 수 있습니다."), this);
        else
            ShowDataSetError(fqrList, this);
        return false;
    }
    return true;
}

void TfrmDailyDoc::sbDeleteClick()
{
    // The same conditions stand in BeforeDelete. They are repeated here so that the user gets the
    // reason before being asked to confirm, while the rule decides on the stored author.
    if (!rights_.mayDelete || !fqrList->IsActive() || fqrList->IsEmpty() || Pending())
        return;
    if (!rights_.IsAdmin() && fqrList->AsString(QStringLiteral("USERID")) != rights_.userId) {
        ShowMessage(U("업무일지는 작성자 본인외에는 삭제 할 수 없습니다."), this);
        return;
    }
    if (!AskYesNo(U("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구 할 수 없습니다."), this, U("확인")))
        return;
    if (!fqrList->Delete())
        ShowDataSetError(fqrList, this);
}

void TfrmDailyDoc::sbWdateClick()
{
    if (!fqrList->IsActive() || !IsOwnRow())
        return;
    QString chosen;
    if (!pickDate(fqrList->AsString(QStringLiteral("WDATE")), chosen))
        return;
    // The edit starts only after a date was chosen, so closing the picker leaves the entry
    // unchanged. An entry already being typed stays in its state and just gets the new date.
    if (!Pending() && !fqrList->Edit())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    fqrList->SetValue(QStringLiteral("WDATE"), chosen);
    fqrList->SetValue(QStringLiteral("EDATE"), now.toString(QStringLiteral("yyyy-MM-dd")));
    fqrList->SetValue(QStringLiteral("ETIME"), now.toString(QStringLiteral("HH:mm")));
    dbeWdate->Reload();
}

void TfrmDailyDoc::sbPrintClick()
{
    if (Pending() || !fqrList->IsActive())
        return;
    std::vector<WorkLogRecord> rows;
    auto doc = [this](int row, const char *field) {
        auto d = std::make_shared<QTextDocument>();
        RtfToDocument(Text(fqrList->ValueAt(row, fqrList->FieldIndex(QLatin1String(field)))), *d);
        return d;
    };
    // Prints every entry in the day's list, with the author filter applied, not only the current
    // one. Each memo gets a document of its own, held by a shared pointer, so the report does not
    // depend on the editors or on the dataset's cursor.
    for (int r = 0; r < fqrList->RecordCount(); ++r) {
        WorkLogRecord w;
        w.USERNAME = Text(fqrList->ValueAt(r, fqrList->FieldIndex(QStringLiteral("USERNAME"))));
        w.TITLE = Text(fqrList->ValueAt(r, fqrList->FieldIndex(QStringLiteral("TITLE"))));
        w.WDATE = Text(fqrList->ValueAt(r, fqrList->FieldIndex(QStringLiteral("WDATE"))));
        w.WORKDOC = doc(r, "WORKDOC");
        w.NEXTDOC = doc(r, "NEXTDOC");
        w.CHKDOC = doc(r, "CHKDOC");
        rows.push_back(std::move(w));
    }
    TWorkLogReport report(std::move(rows));
    previewReport(report);
}

bool TfrmDailyDoc::HasUnsavedWork() const
{
    // Only the three memos count. The title cannot, because a new entry starts with one and would
    // never appear empty. Blanks and line breaks alone are no text either.
    return Pending()
           && !(rdbMemo->toPlainText().trimmed().isEmpty() && rdbMemo_nextday->toPlainText().trimmed().isEmpty()
                && rdMemo_master->toPlainText().trimmed().isEmpty());
}

TUnsavedWork::Settled TfrmDailyDoc::SettleUnsavedWork()
{
    // Done tells the caller that the list may be replaced or closed, whether the entry was saved
    // or dropped. NotSaved leaves the dataset pending with the text still in it.
    if (!HasUnsavedWork()) {
        // An entry without text is dropped.
        if (Pending())
            fqrList->Cancel();
        return Settled::Done;
    }
    return sbSaveClick() ? Settled::Done : Settled::NotSaved;
}

bool TfrmDailyDoc::SaveUnsavedWork()
{
    return sbSaveClick();
}

QString TfrmDailyDoc::UnsavedWorkName() const
{
    return U("업무일지");
}

bool TfrmDailyDoc::DraftOfUnsavedWork(WorkDraft &draft) const
{
    const bool inserting = fqrList->GetState() == SqlDataSet::State::Insert;
    const bool own = IsOwnRow();
    // A memo shown only in part is never written back, so neither is it kept.
    if ((own && (rdbMemo->IsOversized() || rdbMemo_nextday->IsOversized())) || (!own && rdMemo_master->IsOversized()))
        return false;
    draft.kind = QStringLiteral("worklog");
    draft.user = rights_.userId;
    draft.title = U("업무일지 %1 %2").arg(dbeWdate->text(), dbeTitle->text());
    // An empty oid marks an entry that was never stored. OfferDrafts passes it to FindDraftRow,
    // and an entry not found there is written as new.
    QJsonObject f{{QStringLiteral("oid"), inserting ? QString() : fqrList->AsString(QStringLiteral("OID"))},
                  {QStringLiteral("wdate"), dbeWdate->text()}};
    if (own) {
        f.insert(QStringLiteral("title"), dbeTitle->text());
        f.insert(QStringLiteral("memo"), DocumentToRtf(*rdbMemo->document()));
        f.insert(QStringLiteral("nextday"), DocumentToRtf(*rdbMemo_nextday->document()));
        // Every piece goes with it, for an entry deleted meanwhile that is written again whole;
        // onto the stored entry only the pieces typed over it go back, so that what its author
        // changed since at another PC is not put back to what this PC had read.
        if (!inserting && !editStart_.isEmpty()) {
            // Lists the pieces that differ from the copy taken when the edit began. If only the
            // title was changed this is ["title"], and taking the draft back onto the stored entry
            // leaves its memos and date alone.
            QJsonArray typed;
            if (dbeTitle->text() != Text(editStart_.value(QStringLiteral("TITLE"))))
                typed.append(QStringLiteral("title"));
            if (dbeWdate->text() != Text(editStart_.value(QStringLiteral("WDATE"))))
                typed.append(QStringLiteral("wdate"));
            if (TypedOver(*rdbMemo->document(), Text(editStart_.value(QStringLiteral("WORKDOC")))))
                typed.append(QStringLiteral("memo"));
            if (TypedOver(*rdbMemo_nextday->document(), Text(editStart_.value(QStringLiteral("NEXTDOC")))))
                typed.append(QStringLiteral("nextday"));
            f.insert(QStringLiteral("typed"), typed);
        }
    } else {
        f.insert(QStringLiteral("master"), DocumentToRtf(*rdMemo_master->document()));
    }
    draft.fields = f;
    return true;
}

void TfrmDailyDoc::OfferDrafts()
{
    // A list the server did not give cannot tell a stored entry from one deleted: the kept
    // entries wait for the read that comes once the connection is back.
    if (!showAgain_->ShowsOrRunsLater([this] { OfferDrafts(); }))
        return;
    for (const WorkDraft &d : workdraft::Waiting(QStringLiteral("worklog"), rights_.userId)) {
        const QJsonObject &f = d.fields;
        const QString wdate = f.value(QStringLiteral("wdate")).toString();
        const bool take = AskYesNo(
            U("저장하지 못하고 보관한 업무일지가 있습니다 (%1 보관).\n%2\n\n이 업무일지를 불러오시겠습니까?\n[아니요] 보관한 업무일지를 지웁니다.")
                .arg(d.saved.toString(QStringLiteral("yyyy-MM-dd HH:mm")), d.title),
            this, U("보관한 업무일지"));
        // A refusal deletes the draft for good and the loop offers the next one.
        if (!take) {
            workdraft::Remove(d.id);
            continue;
        }
        if (Pending())
            return; // typed work of this window first: offered again at the next opening
        // Only the first ten characters are read, so a time behind the date does no harm. An
        // unreadable date leaves the present day shown, and the entry is then looked for by its
        // oid.
        const QDate day = QDate::fromString(wdate.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && daily::DaysInMonth(day.year(), day.month()) > 0)
            ShowMonth({day.year(), day.month(), day.day()});
        const QString oid = f.value(QStringLiteral("oid")).toString();
        // Moved to another day meanwhile (its author at another PC): the stored entry is looked
        // for on the server and its day shown, so that it is changed, never written twice.
        const auto where = showAgain_->FindDraftRow(
            oid,
            [&] {
                if (!Dm)
                    return;
                QSqlQuery q(Dm->fdbAddr);
                q.prepare(QStringLiteral("SELECT WDATE FROM DAILYDOC WHERE OID = ?"));
                q.addBindValue(oid);
                // No row and no error means that the entry is gone, which is a normal result; only
                // a failed query is reported.
                if (q.exec() && q.next()) {
                    const QDate moved = QDate::fromString(Text(q.value(0)).left(10), QStringLiteral("yyyy-MM-dd"));
                    if (moved.isValid() && daily::DaysInMonth(moved.year(), moved.month()) > 0)
                        ShowMonth({moved.year(), moved.month(), moved.day()});
                } else if (q.lastError().isValid()) {
                    ReportDatabaseError(q.lastError());
                }
            },
            [this] { OfferDrafts(); });
        // Whether the entry exists is not known yet, so nothing is written or removed. The
        // function handed over above offers the drafts again later.
        if (where == ReadAgainWhenBack::DraftRow::NotYet)
            return;
        // The key "master" separates the two kinds of draft. A comment needs the entry it was made
        // on and is given up without it, while an author's own entry can be written again as a new
        // one.
        const bool found = where == ReadAgainWhenBack::DraftRow::Found;
        if (f.contains(QStringLiteral("master"))) {
            // The administrator's note on another's entry: only onto that entry.
            if (!found) {
                ShowMessage(U("보관한 업무일지의 원래 자료를 찾을 수 없습니다."), this);
                workdraft::Remove(d.id);
                continue;
            }
            // The editors are first brought to the found entry and its rights, and the kept
            // comment is then laid over what was stored.
            ReloadDocuments();
            ApplyRowRights();
            RtfToDocument(f.value(QStringLiteral("master")).toString(), *rdMemo_master->document());
        } else {
            if (!found)
                sbAppendClick(); // a new entry, or one deleted meanwhile: written as new
            else {
                ReloadDocuments();
                ApplyRowRights();
            }
            // Taken, it is typed work of this window again, to be saved.
            if (fqrList->GetState() == SqlDataSet::State::Browse)
                fqrList->Edit();
            const QJsonArray typed = f.value(QStringLiteral("typed")).toArray();
            // A piece is put back if the entry is written as new, if the draft has no "typed"
            // list, or if the list names it. With ["memo"] and a found entry, the title, date and
            // second memo keep their stored values.
            const auto put = [&](const QString &piece) { return !found || !f.contains(QStringLiteral("typed")) || typed.contains(piece); };
            if (put(QStringLiteral("title")))
                dbeTitle->setText(f.value(QStringLiteral("title")).toString());
            if (!wdate.isEmpty() && put(QStringLiteral("wdate")))
                dbeWdate->setText(wdate);
            if (put(QStringLiteral("memo")))
                RtfToDocument(f.value(QStringLiteral("memo")).toString(), *rdbMemo->document());
            if (put(QStringLiteral("nextday")))
                RtfToDocument(f.value(QStringLiteral("nextday")).toString(), *rdbMemo_nextday->document());
        }
        // The administrator's note as the entry's own work: kept until it is saved or dropped;
        // another entry kept at the same end is offered then.
        unsavedwork::KeepTakenUntilSettled(this, fqrList, this, d, [this] { OfferDrafts(); });
        // One draft is taken at a time, because the window can hold a single pending entry; the
        // return leaves the others waiting.
        UpdateButtons();
        return;
    }
}

void TfrmDailyDoc::closeEvent(QCloseEvent *event)
{
    // The save said why it failed; the typed text goes only when the user says so.
    if (SettleUnsavedWork() != Settled::Done
        && !AskYesNo(U("업무일지를 저장하지 못했습니다.\n입력하신 내용을 저장하지 않고 닫으시겠습니까?"), this)) {
        event->ignore();
        return;
    }
    if (Pending())
        fqrList->Cancel();
    fqrList->Close();
    QWidget::closeEvent(event);
}

void RegisterWorkLog()
{
    // Registers a function that builds the window on demand inside the given panel. The window
    // deletes itself on closing, so a pointer to it must not be used after that.
    RegisterListWindow(listwindow::kWorkLog, [](QWidget *pnView) -> QWidget * {
        auto *window = new TfrmDailyDoc(pnView);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

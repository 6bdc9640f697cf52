/*
 * Runs a two-tab dialog over two separate stores. The settings tab loads its fields from
 * Dm->BrowseSettings in FormShow, and the links go back there only through bcmdCloseClick, which
 * also saves them. The site tab works on table BROWSE through one dataset, fqrBrowse, which the
 * grid's model, the bound edits and the navigator buttons share. The dataset's state decides
 * through UpdateButtons which buttons can be pressed, so a row being added or edited has to be
 * saved or cancelled before the next append or delete. The print-out reads the same dataset and
 * follows the list's password masking.
 */
#include "office/browser/Unbrowseoption.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/data/Unsubdatabase.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/settings/Unsettings.h"
#include "core/text/Uncodec.h"
#include "core/ui/Undbedit.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "office/Unofficeui.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"
#include "core/ui/Ungridlook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// The code here only reads this pointer and tests it for null before use, as the dialog also works
// with no browser open.
TBrowserWindow *frmMainBrowse = nullptr;

void LoadBrowseDefaults(QString *home, QString *logo, QString *news, QString *tv, QString *util)
{
    const TIniFile ini(GetExeRelativePath(QStringLiteral(".\\system\\browse_def.ini")));
    const QString section = QStringLiteral("WEB_LINK");
    // Skips a null target, so a caller can leave out links it has no use for. A missing key gives
    // the empty default, and longer values are cut to 100 characters.
    auto read = [&](QString *out, const char *key) {
        if (out)
            *out = ini.ReadString(section, QLatin1String(key), QString()).left(100);
    };
    read(home, "www_home");
    read(logo, "www_logo");
    read(news, "www_news");
    read(tv, "www_tv");
    read(util, "www_util");
}

QStringList LoadUrlCategories()
{
    QFile file(GetExeRelativePath(QStringLiteral(".\\system\\urlgubun.dbd")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // Reads at most 1 MiB. Splitting the raw bytes before decoding cuts no character in two, since
    // a CP949 trail byte never equals a line feed. Trimming also removes the carriage return of a
    // CRLF file, and blank lines are dropped.
    for (const QByteArray &line : file.read(1024 * 1024).split('\n')) {
        const QString text = FromCp949(line).trimmed();
        if (!text.isEmpty())
            lines << text;
    }
    return lines;
}

QVariant SiteListModel::data(const QModelIndex &index, int role) const
{
    const QVariant v = DataSetModel::data(index, role);
    // The column is recognised by its field name, so reordering the columns does not break the
    // masking. An empty password stays empty, which lets the list show that none is stored. The
    // mask has six characters whatever the length of the password.
    if (role == Qt::DisplayRole && !show_ && index.isValid() && Columns().value(index.column()).field == QLatin1String("PWD")
        && !v.toString().isEmpty())
        return Mask();
    return v;
}

void SiteListModel::SetShowPasswords(bool show)
{
    if (show_ == show)
        return;
    show_ = show;
    // The values in the dataset do not change, only their display, so the view has to be told to
    // fetch the cells again. With no rows there is no valid index to report.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---------------------------------------------------------------------------------------

TfrmBrowseoption::TfrmBrowseoption(QWidget *owner, QSqlDatabase readDb, QSqlDatabase updateDb) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmBrowseoption"));
    setWindowTitle(U("인터넷 비밀번호 관리"));
    // The two connections are replaced together: when the read connection is not valid, an update
    // connection that was passed in is dropped too. Without Dm both stay as they came.
    if (!readDb.isValid() && Dm) {
        readDb = Dm->fdbAddr;
        updateDb = Dm->fdbAddr_update;
    }
    fqrBrowse = new SqlDataSet(readDb, updateDb, QStringLiteral("BROWSE"), {QStringLiteral("OID")}, this);
    // OID is the key column given to the dataset above, so a new row gets its value here, before
    // the user fills in anything.
    fqrBrowse->OnNewRecord = [](SqlDataSet &ds) { ds.SetValue(QStringLiteral("OID"), NewRecordOid()); };

    pages = new QTabWidget(this);
    tsOption = new QWidget(pages);
    tsOption->setObjectName(QStringLiteral("tsOption"));
    tsPassword = new QWidget(pages);
    tsPassword->setObjectName(QStringLiteral("tsPassword"));
    pages->addTab(tsOption, U("기초 환경"));
    pages->addTab(tsPassword, U("PASSWORD 관리"));

    // Settings page.
    cbUrlview = new QCheckBox(U("URL 주소 입력창 보기"), tsOption);
    cbUrlview->setObjectName(QStringLiteral("cbUrlview"));
    // Makes one titled box with its edit and returns both: the box goes into the layout below, the
    // edit into its member.
    auto linkBox = [this](const QString &title, const char *name) {
        auto *box = new QGroupBox(title, tsOption);
        auto *edit = new QLineEdit(box);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(80);
        auto *l = new QVBoxLayout(box);
        l->addWidget(edit);
        return std::make_pair(box, edit);
    };
    auto [homeBox, home] = linkBox(U("홈"), "edHome");
    auto [newsBox, news] = linkBox(U("뉴스/신문"), "edNews");
    auto [tvBox, tv] = linkBox(U("TV 정보"), "edTv");
    auto [utilBox, util] = linkBox(U("기타"), "edUtil");
    edHome = home;
    edNews = news;
    edTv = tv;
    edUtil = util;
    sbDefault = new QPushButton(U("기본값 불러오기"), tsOption);
    sbDefault->setObjectName(QStringLiteral("sbDefault"));
    BitBtn3 = new QPushButton(U("닫기"), tsOption);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto *optionLayout = new QVBoxLayout(tsOption);
    optionLayout->addWidget(cbUrlview);
    for (QGroupBox *b : {homeBox, newsBox, tvBox, utilBox})
        optionLayout->addWidget(b);
    auto *optionButtons = new QHBoxLayout;
    optionButtons->addWidget(sbDefault);
    optionButtons->addStretch(1);
    optionButtons->addWidget(BitBtn3);
    optionLayout->addLayout(optionButtons);
    optionLayout->addStretch(1);

    // Site list page.
    rdgBrowse = new QTableView(tsPassword);
    rdgBrowse->setObjectName(QStringLiteral("rdgBrowse"));
    model = new SiteListModel(fqrBrowse, rdgBrowse);
    model->SetColumns({{QStringLiteral("GUBUN1"), U("분류")},
                       {QStringLiteral("WWW"), U("홈페이지")},
                       {QStringLiteral("IP"), QStringLiteral("IP")},
                       {QStringLiteral("ID"), QStringLiteral("ID")},
                       {QStringLiteral("PWD"), QStringLiteral("Password")},
                       {QStringLiteral("DOC"), U("메모")}});
    // The model has to be in place before the column widths are set, because a header without
    // sections ignores them, and before FollowCursor, which connects to the selection model
    // created here.
    rdgBrowse->setModel(model);
    rdgBrowse->setColumnWidth(1, 222);
    rdgBrowse->setColumnWidth(2, 124);
    rdgBrowse->setColumnWidth(3, 73);
    rdgBrowse->setColumnWidth(4, 79);
    SetupGrid(rdgBrowse, {.rowTitles = true, .stretchLast = true});
    if (auto *delegate = DrawGridCell(rdgBrowse, kGridFocusColour, 0)) {
        // The column numbers follow the order given to SetColumns: 1 is WWW, 3 is ID and 4 is PWD.
        // Change them together with that list, and the widths above as well.
        delegate->baseColours = [](const QModelIndex &index) -> std::optional<GridCellColours> {
            if (index.column() == 1)
                return GridCellColours{Qt::black, QColor(255, 255, 191)};
            if (index.column() == 3 || index.column() == 4)
                return GridCellColours{Qt::black, QColor(214, 217, 220)};
            return std::nullopt;
        };
    }
    FollowCursor(rdgBrowse, fqrBrowse);

    auto *enterMoves = new TEnterMovesFocus(this); // Enter moves to the next control
    // Makes an edit bound to one field of the current row. The dialog filters its keys, so that
    // Escape cancels the row, and Enter passes the focus on.
    auto line = [this, enterMoves](const char *name, const char *field, int bytes) {
        auto *e = new DbLineEdit(tsPassword);
        e->setObjectName(QLatin1String(name));
        e->SetMaxBytes(bytes);
        e->Bind(fqrBrowse, QLatin1String(field));
        e->installEventFilter(this);
        enterMoves->Watch(e);
        return e;
    };
    dbcbGubun1 = new QComboBox(tsPassword);
    dbcbGubun1->setObjectName(QStringLiteral("dbcbGubun1"));
    dbcbGubun1->setMaxVisibleItems(15);
    dbcbGubun1->addItems(LoadUrlCategories());
    // A bound edit takes the place of the combo box's own editor, so a category picked from the
    // list or typed by hand goes through the same field binding as the other edits. The combo box
    // owns it after setLineEdit.
    auto *gubun = new DbLineEdit(dbcbGubun1);
    gubun->SetMaxBytes(20);
    gubun->installEventFilter(this);
    dbcbGubun1->setEditable(true);
    // A typed category goes into the row but is not added to the drop-down list.
    dbcbGubun1->setInsertPolicy(QComboBox::NoInsert);
    dbcbGubun1->setLineEdit(gubun);
    enterMoves->Watch(dbcbGubun1);
    // Filling an empty combo box selects its first item. The selection is cleared before the
    // editor is bound, so that the first category does not pass for a value of the row.
    dbcbGubun1->setCurrentIndex(-1);
    gubun->Bind(fqrBrowse, QStringLiteral("GUBUN1"));
    DBEdit2 = line("DBEdit2", "WWW", 256);
    DBEdit3 = line("DBEdit3", "IP", 40);
    DBEdit4 = line("DBEdit4", "ID", 20);
    DBEdit5 = line("DBEdit5", "PWD", 20);
    DBEdit5->setEchoMode(QLineEdit::Password);
    DBEdit6 = line("DBEdit6", "DOC", 160);
    sbGeturl = new QToolButton(tsPassword);
    sbGeturl->setObjectName(QStringLiteral("sbGeturl"));
    sbGeturl->setText(U("현재"));
    sbGeturl->setToolTip(U("현재 홈페이지\n 정보 읽기"));
    sbGo = new QPushButton(QStringLiteral("Go"), tsPassword);
    sbGo->setObjectName(QStringLiteral("sbGo"));
    cbShowPwd = new QCheckBox(U("비밀번호 보기"), tsPassword);
    cbShowPwd->setObjectName(QStringLiteral("cbShowPwd"));

    auto *edits = new QGridLayout;
    // The row number steps on only when the editor is added, so a label and its editor share a
    // row: category 0, domain 1, IP 2, user ID 3, password 4, memo 5.
    int r = 0;
    edits->addWidget(new QLabel(U("분 류"), tsPassword), r, 0);
    edits->addWidget(dbcbGubun1, r++, 1);
    edits->addWidget(new QLabel(U("도메인"), tsPassword), r, 0);
    auto *www = new QHBoxLayout;
    www->addWidget(DBEdit2, 1);
    www->addWidget(sbGeturl);
    www->addWidget(sbGo);
    edits->addLayout(www, r++, 1);
    edits->addWidget(new QLabel(QStringLiteral("IP"), tsPassword), r, 0);
    edits->addWidget(DBEdit3, r++, 1);
    edits->addWidget(new QLabel(U("사용자 ID"), tsPassword), r, 0);
    edits->addWidget(DBEdit4, r++, 1);
    edits->addWidget(new QLabel(U("비밀번호"), tsPassword), r, 0);
    auto *pwd = new QHBoxLayout;
    pwd->addWidget(DBEdit5, 1);
    pwd->addWidget(cbShowPwd);
    edits->addLayout(pwd, r++, 1);
    edits->addWidget(new QLabel(U("메모"), tsPassword), r, 0);
    edits->addWidget(DBEdit6, r++, 1);

    auto *navigator = new QHBoxLayout;
    // Navigator buttons are kept in no member: each one only runs the action handed in, and the
    // dialog as connection context ends the connection when it goes.
    auto nav = [this, navigator](const char *text, const QString &hint, std::function<void()> act) {
        auto *b = new QToolButton(tsPassword);
        b->setText(QString::fromUtf8(text));
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, act);
        navigator->addWidget(b);
    };
    nav("|◀", U("처음으로"), [this] { fqrBrowse->First(); });
    nav("◀", U("앞"), [this] { fqrBrowse->Prior(); });
    nav("▶", U("다음"), [this] { fqrBrowse->Next(); });
    nav("▶|", U("끝자료"), [this] { fqrBrowse->Last(); });
    nav("✕", U("취소"), [this] { fqrBrowse->Cancel(); });
    navigator->addStretch(1);
    auto push = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, tsPassword);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so Enter could press one of them. Here Enter
        // is meant to move between the fields.
        b->setAutoDefault(false);
        return b;
    };
    bcmdAppend = push("bcmdAppend", U("추가"));
    bcmdDelete = push("bcmdDelete", U("삭제"));
    bcmdSave = push("bcmdSave", U("저장"));
    bcmdPrint = push("bcmdPrint", U("인쇄"));
    bcmdClose = push("bcmdClose", U("닫기"));
    for (QPushButton *b : {bcmdAppend, bcmdDelete, bcmdSave, bcmdPrint, bcmdClose})
        navigator->addWidget(b);

    auto *passwordLayout = new QVBoxLayout(tsPassword);
    passwordLayout->addWidget(rdgBrowse, 1);
    passwordLayout->addLayout(edits);
    passwordLayout->addLayout(navigator);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    resize(720, 520);

    connect(fqrBrowse, &SqlDataSet::StateChanged, this, &TfrmBrowseoption::UpdateButtons);
    // Uses clicked, not toggled, so that FormShow can set the box from the settings without
    // writing them back.
    connect(cbUrlview, &QCheckBox::clicked, this, &TfrmBrowseoption::cbUrlviewClick);
    connect(sbDefault, &QPushButton::clicked, this, &TfrmBrowseoption::sbDefaultClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmBrowseoption::bcmdCloseClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmBrowseoption::bcmdCloseClick);
    connect(bcmdAppend, &QPushButton::clicked, this, &TfrmBrowseoption::bcmdAppendClick);
    connect(bcmdSave, &QPushButton::clicked, this, [this] { bcmdSaveClick(); });
    connect(bcmdDelete, &QPushButton::clicked, this, &TfrmBrowseoption::bcmdDeleteClick);
    connect(bcmdPrint, &QPushButton::clicked, this, &TfrmBrowseoption::bcmdPrintClick);
    connect(sbGeturl, &QToolButton::clicked, this, &TfrmBrowseoption::sbGeturlClick);
    connect(sbGo, &QPushButton::clicked, this, [this] { sbGoClick(); });
    connect(cbShowPwd, &QCheckBox::toggled, this, &TfrmBrowseoption::SetShowPasswords);
    // Comes last, as it fills the widgets made above, and opening the dataset should find the
    // connections in place.
    FormShow();
}

TfrmBrowseoption::~TfrmBrowseoption()
{
    // The base destructor deletes the dataset and the grid as children. Detaching the model first
    // keeps the view from asking it for rows while they go.
    rdgBrowse->setModel(nullptr);
}

void TfrmBrowseoption::FormShow()
{
    // The query runs only while the dataset is closed. A repeated call leaves the rows and the
    // cursor alone and just reloads the settings fields.
    if (!fqrBrowse->IsActive()) {
        fqrBrowse->SetSelectSql(QStringLiteral("SELECT * FROM BROWSE"));
        fqrBrowse->Open();
    }
    if (Dm) {
        const BrowseSettings &b = Dm->BrowseSettings;
        cbUrlview->setChecked(b.show_url == 1);
        edHome->setText(b.www_home);
        edNews->setText(b.www_news);
        edTv->setText(b.www_tv);
        edUtil->setText(b.www_util);
    }
    UpdateButtons();
}

// Takes effect at once, in the settings in memory and in an open browser, but is saved only when
// bcmdCloseClick saves the whole settings record.
void TfrmBrowseoption::cbUrlviewClick()
{
    if (Dm)
        Dm->BrowseSettings.show_url = cbUrlview->isChecked() ? 1 : 0;
    if (frmMainBrowse)
        frmMainBrowse->ShowAddressBar(cbUrlview->isChecked());
}

// Only fills the edits; the settings change when the dialog is closed by one of its buttons. A
// link missing from the defaults empties its edit. The logo has no edit here, hence the null
// pointer.
void TfrmBrowseoption::sbDefaultClick()
{
    QString home, news, tv, util;
    LoadBrowseDefaults(&home, nullptr, &news, &tv, &util);
    edHome->setText(home);
    edNews->setText(news);
    edTv->setText(tv);
    edUtil->setText(util);
}

// Serves the close buttons of both tabs. It writes into the live settings record, so the values
// without an edit here, such as the logo link, keep their content when the record is saved.
// closeEvent does not store the links.
void TfrmBrowseoption::bcmdCloseClick()
{
    if (Dm) {
        BrowseSettings &b = Dm->BrowseSettings;
        b.www_home = edHome->text();
        b.www_news = edNews->text();
        b.www_tv = edTv->text();
        b.www_util = edUtil->text();
        SaveBrowseSettings(b);
    }
    accept();
}

void TfrmBrowseoption::closeEvent(QCloseEvent *event)
{
    fqrBrowse->Close(); // a row not saved is dropped
    QDialog::closeEvent(event);
}

// Runs on every state change of the dataset. In Insert or Edit only saving is open and the list's
// own close button is off; in other states it is the reverse. Append and Delete thus stay enabled
// on an empty list, and bcmdDeleteClick checks for that itself.
void TfrmBrowseoption::UpdateButtons()
{
    const auto state = fqrBrowse->GetState();
    const bool pending = state == SqlDataSet::State::Insert || state == SqlDataSet::State::Edit;
    bcmdAppend->setEnabled(!pending);
    bcmdDelete->setEnabled(!pending);
    bcmdClose->setEnabled(!pending);
    bcmdSave->setEnabled(pending);
}

void TfrmBrowseoption::bcmdAppendClick()
{
    // The focus moves to the address, the one field bcmdSaveClick insists on, and only if a row
    // was really added.
    if (fqrBrowse->Append())
        DBEdit2->setFocus();
}

// Returns true only when a row was written: with nothing pending the result is false, without a
// message.
bool TfrmBrowseoption::bcmdSaveClick()
{
    const auto state = fqrBrowse->GetState();
    if (state != SqlDataSet::State::Insert && state != SqlDataSet::State::Edit)
        return false;
    // Spaces alone count as empty. The row stays pending, so the user can complete it or cancel.
    if (DBEdit2->text().trimmed().isEmpty()) {
        ShowMessage(U("필수항목입력이빠졌습니다. 다시 입력해 주세요"), this);
        DBEdit2->setFocus();
        return false;
    }
    if (!fqrBrowse->Post()) {
        ShowDataSetError(fqrBrowse, this);
        return false;
    }
    return true;
}

void TfrmBrowseoption::bcmdDeleteClick()
{
    if (!fqrBrowse->IsActive() || fqrBrowse->IsEmpty())
        return;
    if (!AskYesNo(U("선택하신 자료를 삭제하겠습니까?"), this, U("삭제")))
        return;
    if (!fqrBrowse->Delete())
        ShowDataSetError(fqrBrowse, this);
}

void TfrmBrowseoption::sbGeturlClick()
{
    if (!frmMainBrowse)
        return;
    SetFieldString(*fqrBrowse, QStringLiteral("WWW"), frmMainBrowse->CurrentUrl().toString());
    // The address was put into the field, not into the edit, so the edit has to read it again.
    DBEdit2->Reload();
}

bool TfrmBrowseoption::sbGoClick()
{
    const QString address = DBEdit2->text().trimmed();
    // Counted after trimming: 5 characters stop here, 6 go on.
    if (address.size() < 6)
        return false;
    // The stored address is one argument of the program, never part of a command line.
    const QString program = Dm ? Dm->UserSettings.tb_link[2].trimmed() : QString();
    // A program that is not set, not found or not executable falls through to the desktop's
    // handler. Once one qualifies, its start result is final and the handler is not tried.
    if (!program.isEmpty()) {
        const QFileInfo info(GetExeRelativePath(program));
        if (info.isFile() && info.isExecutable())
            return QProcess::startDetached(info.absoluteFilePath(), {address});
    }
    // A bare host name becomes an http address here and passes the check. A host name starting
    // with "ftp." becomes an ftp address and is refused, as are file and mailto addresses.
    const QUrl url = QUrl::fromUserInput(address);
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(url);
}

void TfrmBrowseoption::SetShowPasswords(bool show)
{
    model->SetShowPasswords(show);
    DBEdit5->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    // setChecked emits toggled, which calls this method again. Called with true while the box is
    // unticked, the second pass finds the model already switched and the box ticked, and ends
    // there. The box therefore agrees with the list and the edit even when the call comes from
    // code.
    if (cbShowPwd->isChecked() != show)
        cbShowPwd->setChecked(show);
}

void TfrmBrowseoption::BuildPrint(QTextDocument &document) const
{
    document.clear();
    QTextCursor c(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("INTERNET Hompage"), bold);
    c.insertBlock();
    c.insertText(U("출력일자: ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    c.insertBlock();
    c.insertText(U("분류  Home page  (IP)  /  User ID / Password  MEMO"), bold);
    c.insertBlock();
    // A closed dataset prints as an empty list, with just the heading and the last line.
    const int n = fqrBrowse->IsActive() ? fqrBrowse->RecordCount() : 0;
    // Reads by row number, so the cursor, and with it the grid and the edits, stays where it is.
    auto text = [this](int row, const char *field) {
        return fqrBrowse->ValueAt(row, fqrBrowse->FieldIndex(QLatin1String(field))).toString();
    };
    for (int r = 0; r < n; ++r) {
        QString pwd = text(r, "PWD");
        // Applies the same rule as the list: an empty password stays empty, and others are masked
        // unless they are being shown.
        if (!model->ShowPasswords() && !pwd.isEmpty())
            pwd = SiteListModel::Mask();
        // All three values go into one arg call, which replaces the markers in a single pass. With
        // chained calls, a "%2" inside a stored address would be taken for a marker. A row with
        // category "News", address "x" and no IP gives "News  x  ()".
        c.insertText(QStringLiteral("%1  %2  (%3)").arg(text(r, "GUBUN1"), text(r, "WWW"), text(r, "IP")));
        c.insertBlock();
        c.insertText(QStringLiteral("    %1 / %2  %3").arg(text(r, "ID"), pwd, text(r, "DOC")));
        c.insertBlock();
    }
    c.insertText(QStringLiteral("Internet Homepage List"));
}

void TfrmBrowseoption::bcmdPrintClick()
{
    QTextDocument document;
    BuildPrint(document);
    QPrinter printer;
    printer.setDocName(QStringLiteral("Browse List"));
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for painting again whenever its page settings change, and each time the
    // same document is printed. The reference stays valid because exec returns before the document
    // goes out of scope.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&document](QPrinter *p) { document.print(p); });
    preview.exec();
}

bool TfrmBrowseoption::eventFilter(QObject *watched, QEvent *event)
{
    // Sees the keys of the site tab's edits, including the category editor. Returning true stops
    // the key there; passed on, Escape would reach QDialog and dismiss the whole dialog instead of
    // just dropping the row's changes.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        fqrBrowse->Cancel();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

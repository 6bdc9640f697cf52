/*
 * Shows a user's settings in a tabbed dialog, checks a new password and saves the result. The
 * constructor only builds the widgets; the first show copies the settings into them, and the save
 * button gathers them into a copy. That copy replaces the settings in use after the user's
 * database row has been written, and a failed write leaves the dialog open. The caption page works
 * differently: it edits database rows directly through a dataset that is open while its page is in
 * front, and those edits do not wait for the save button. Whichever way the dialog ends, done
 * closes that dataset and reloads the captions.
 */
#include "core/users/Unconfig.h"
#include "core/ui/Undialogrun.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/settings/Undbpath.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unsettings.h"
#include "core/text/Uncodec.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unpostallookup.h"
#include "core/ui/Unsubgrid.h"
#include "core/users/Unlogintoken.h"
#include "core/users/Ungetkey.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"
#include "core/ui/Ungridlook.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Holds a replacement for the caption input box. It gets the current caption, fills in the new one
// and returns false for a cancel; while it is empty, dgFieldDblClick asks with QInputDialog. Being
// static, it applies to every TfrmConfig.
std::function<bool(const QString &, QString &)> &CaptionInput()
{
    static std::function<bool(const QString &, QString &)> input;
    return input;
}

// The same kind of hook for picking a colour. Both numbers use the layout of BgrOf, with red in
// the lowest byte.
std::function<bool(int, int &)> &ColourChooser()
{
    static std::function<bool(int, int &)> chooser;
    return chooser;
}

// Red is the lowest byte, the reverse of the usual RRGGBB order: red 255, green 128, blue 0 gives
// 255 + 128 * 256 = 33023.
int BgrOf(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The twelve colours in swatch order: per row the text colour, then the background.
int *ColourField(UserSettings &s, int i)
{
    // The pointers lead into the settings passed in, so one table serves both loading and saving.
    // The index is row * 2 + column: 5 is row 2, column 1, which is OFFICE_BCOLOR. It must lie
    // between 0 and 11.
    int *fields[12] = {&s.NAME_FCOLOR,   &s.NAME_BCOLOR,   &s.CONCERN_FCOLOR, &s.CONCERN_BCOLOR,
                       &s.OFFICE_FCOLOR, &s.OFFICE_BCOLOR, &s.HPHONE_FCOLOR,  &s.HPHONE_BCOLOR,
                       &s.TELH_FCOLOR,   &s.TELH_BCOLOR,   &s.TELO_FCOLOR,    &s.TELO_BCOLOR};
    return fields[i];
}

// Returns null when the index is outside the group. On a freshly built group, such an index leaves
// no button chosen, and CheckedIndex then reads that as 0.
QRadioButton *Checked(QRadioButton *const *buttons, int count, int index)
{
    for (int i = 0; i < count; ++i)
        buttons[i]->setChecked(i == index);
    return index >= 0 && index < count ? buttons[index] : nullptr;
}

// The position in the array is the number that gets stored, so the button order must not change.
// With no button chosen the answer is 0, the first choice.
int CheckedIndex(QRadioButton *const *buttons, int count)
{
    for (int i = 0; i < count; ++i)
        if (buttons[i]->isChecked())
            return i;
    return 0;
}

// A fallback of -1 leaves the box without a selection, and its current text is then empty.
void SelectText(QComboBox *box, const QString &text, int fallback)
{
    const int i = box->findText(text);
    box->setCurrentIndex(i >= 0 ? i : fallback);
}

} // namespace

// Read from the ini file at each call, so a changed entry counts from the next password check on.
// The built-in value serves when the entry is missing.
QString AdminDefaultPassword()
{
    return TIniFile(TarnwickIniPath())
        .ReadString(QStringLiteral("RUN_MODE"), QStringLiteral("admin_default_password"), QStringLiteral("dovrenix"));
}

// Returns an empty string when the password is acceptable, otherwise the message to show. The
// first broken rule decides: the two entries must match, then the length is checked, then the mix
// of digits and letters. The admin default is excused from the mix alone. For example, "abcdef" is
// refused for having no digit, while "abcde1" passes.
QString CheckNewPassword(const QString &password, const QString &confirmation, const QString &adminDefault)
{
    if (password != confirmation)
        return U("비밀번호 입력이 잘못되었습니다. 다시 입력해 주세요!");
    // The length comes from Cp949Length and not from the number of characters in the QString.
    if (Cp949Length(password) < 6)
        return U("비밀번호 입력은 최소 6자리 이상입니다. 다시 입력해 주세요!");
    if (password != adminDefault) {
        bool digit = false, letter = false;
        // Only ASCII digits and letters count, so Hangul or punctuation may be present but does
        // not satisfy either half of the rule.
        for (QChar c : password) {
            digit = digit || (c >= u'0' && c <= u'9');
            letter = letter || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        }
        if (!digit || !letter)
            return U("비밀번호는 숫자와 영문을 섞어서 사용해야 합니다.");
    }
    return {};
}

// Passing an empty function brings back the dialog's own input box.
void TfrmConfig::SetCaptionInput(std::function<bool(const QString &, QString &)> input)
{
    CaptionInput() = std::move(input);
}

void TfrmConfig::SetColourChooser(std::function<bool(int, int &)> chooser)
{
    ColourChooser() = std::move(chooser);
}

// Builds the pages and connects the signals but loads no values; FormShow does that at the first
// show. As the signals are connected by then, loading also runs the handlers that keep the font
// sample up to date.
TfrmConfig::TfrmConfig(UserSettings &settings, QWidget *owner) : QDialog(owner), settings_(settings)
{
    setWindowTitle(U("환경설정"));
    auto *layout = new QVBoxLayout(this);
    pcPage = new QTabWidget(this);
    layout->addWidget(pcPage);

    // User page.
    TabSheet1 = new QWidget;
    {
        auto *g = new QGridLayout(TabSheet1);
        // A max of 0 or less would leave the field without a length limit. The field spans two
        // columns, so that it lines up with the rows that have a third widget.
        auto edit = [&](QLineEdit *&e, const QString &caption, int max, int row) {
            e = new QLineEdit(TabSheet1);
            if (max > 0)
                e->setMaxLength(max);
            g->addWidget(new QLabel(caption, TabSheet1), row, 0);
            g->addWidget(e, row, 1, 1, 2);
        };
        edit(edName, U("사용자 이름"), 20, 0);
        edit(edUtel, U("전화번호"), 14, 1);
        edit(edUphon, U("휴 대 폰"), 14, 2);
        edit(edWww, U("홈피"), 80, 3);
        edit(edEmail, U("메일"), 80, 4);
        sbAddrhome = new QPushButton(U("우편번호"), TabSheet1);
        sbAddrhome->setObjectName(QStringLiteral("sbAddrhome"));
        // The postal lookup comes with the contact book.
        sbAddrhome->setEnabled(PostalLookupAvailable());
        connect(sbAddrhome, &QPushButton::clicked, this, &TfrmConfig::sbAddrhomeClick);
        edZip = new QLineEdit(TabSheet1);
        edZip->setMaxLength(7);
        g->addWidget(sbAddrhome, 5, 0);
        g->addWidget(edZip, 5, 1);
        g->addWidget(new QLabel(U("(동 으로검색가능)"), TabSheet1), 5, 2);
        // No character limit is set here, because the limit is in bytes: bcmdSaveClick cuts the
        // line to 80 bytes.
        edAddr1 = new QLineEdit(TabSheet1);
        g->addWidget(edAddr1, 6, 1, 1, 2);
        edit(edAddr2, U("기타주소"), 80, 7);
        cbMaxlist = new QComboBox(TabSheet1);
        // The text of the entry is what gets stored, not its index. Rewording an entry would stop
        // LoadControls from finding stored values, and it would fall back to the first one.
        cbMaxlist->addItems({U("전체자료"), "100", "200", "400", "500", "1000", "2000", "3000", "4000", "5000", "6000",
                             "7000", "8000", "9000", "10000", "50000", "100000"});
        g->addWidget(new QLabel(U("프로그램 시작시 보여줄 최대 고객리스트 수 ="), TabSheet1), 8, 0, 1, 2);
        g->addWidget(cbMaxlist, 8, 2);
        labId = new QLabel(TabSheet1);
        g->addWidget(labId, 9, 1);
        for (QLineEdit **e : {&edUserpassword, &edUserpassword2}) {
            *e = new QLineEdit(TabSheet1);
            (*e)->setMaxLength(16);
            (*e)->setEchoMode(QLineEdit::Password);
            QLineEdit *box = *e;
            // Turns typed capitals into small letters. textEdited is not emitted by setText, so
            // the handler does not call itself. setText moves the cursor to the end, hence the
            // restore: "aBc" with the cursor at 2 becomes "abc" with the cursor still at 2.
            connect(box, &QLineEdit::textEdited, box, [box](const QString &t) {
                if (t != t.toLower()) {
                    const int at = box->cursorPosition();
                    box->setText(t.toLower());
                    box->setCursorPosition(at);
                }
            });
        }
        g->addWidget(new QLabel(U("비밀번호"), TabSheet1), 10, 0);
        g->addWidget(edUserpassword, 10, 1);
        g->addWidget(new QLabel(U("확인"), TabSheet1), 11, 0);
        g->addWidget(edUserpassword2, 11, 1);
        cbLoginPwdchk = new QCheckBox(U("프로그램 시작시 패스워드 묻기"), TabSheet1);
        cbConfigPwdchk = new QCheckBox(U("환경설정시 패스워드 묻기"), TabSheet1);
        g->addWidget(cbLoginPwdchk, 12, 0, 1, 3);
        g->addWidget(cbConfigPwdchk, 13, 0, 1, 3);
    }
    pcPage->addTab(TabSheet1, U("사용자설정"));

    // Captions page.
    tsField = new QWidget;
    {
        auto *v = new QVBoxLayout(tsField);
        v->addWidget(new QLabel(U("수정: 더블클릭"), tsField));
        dgField = new QTableView(tsField);
        SetupGrid(dgField, {.selection = QAbstractItemView::ExtendedSelection, .rowTitles = true});
        v->addWidget(dgField);
        // The grid's row number is passed on as the dataset's row number, so the two must stay in
        // the same order.
        connect(dgField, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { dgFieldDblClick(i.row()); });
    }
    pcPage->addTab(tsField, U("사용자 필드명"));

    // Other settings page.
    TabSheet5 = new QWidget;
    {
        auto *g = new QGridLayout(TabSheet5);
        // Fills the caller's array in item order, so a button's index is the value stored for it.
        // The array must have room for every item. Each group box is the parent of its buttons,
        // which makes them exclude each other within that box only.
        auto radios = [&](QRadioButton **buttons, const QString &title, const QStringList &items) {
            auto *box = new QGroupBox(title, TabSheet5);
            auto *l = new QVBoxLayout(box);
            for (int i = 0; i < items.size(); ++i) {
                buttons[i] = new QRadioButton(items[i], box);
                l->addWidget(buttons[i]);
            }
            return box;
        };
        g->addWidget(radios(rgZipmode, U("우편번호 표시"), {U("000-000 ('-'사용)"), U("0000000 ")}), 0, 0);
        g->addWidget(radios(rgPrnlabel_default, U("우편 라벨 출력"), {U("출력하지 않음"), U("집 주소"), U("직장 주소")}), 0, 1);

        auto *colours = new QGroupBox(U("중요내용 강조"), TabSheet5);
        auto *cg = new QGridLayout(colours);
        cg->addWidget(new QLabel(U("문자색"), colours), 0, 1);
        cg->addWidget(new QLabel(U("배경색"), colours), 0, 2);
        const char *rows[] = {"이    름", "관    계", "회    사", "휴 대 폰", "전화(집)", "전화(회)"};
        for (int r = 0; r < 6; ++r) {
            cg->addWidget(new QLabel(U(rows[r]), colours), r + 1, 0);
            for (int c = 0; c < 2; ++c) {
                // The same numbering as in ColourField: row 3, column 1 is 7, HPHONE_BCOLOR. The
                // lambda captures i by value, so each button keeps its own number after the loop
                // has moved on.
                const int i = r * 2 + c;
                swatches[i] = new QPushButton(colours);
                swatches[i]->setFixedSize(40, 18);
                connect(swatches[i], &QPushButton::clicked, this, [this, i] { GetTextcolor(i); });
                cg->addWidget(swatches[i], r + 1, c + 1);
            }
        }
        g->addWidget(colours, 1, 0, 2, 1);

        auto *font = new QGroupBox(U("폰트(문자) 속성"), TabSheet5);
        auto *fg = new QGridLayout(font);
        fcbFont = new QFontComboBox(font);
        cbFsize = new QComboBox(font);
        for (int s = 6; s <= 20; ++s)
            cbFsize->addItem(QString::number(s));
        ckFontbold = new QCheckBox(U("강조(굵게)"), font);
        lbFontex = new QLabel(U("가나다라마바사아") + "\n" + "ABCDEFGHIJK", font);
        fg->addWidget(new QLabel(U("폰트"), font), 0, 0);
        fg->addWidget(fcbFont, 0, 1);
        fg->addWidget(new QLabel(U("크기"), font), 1, 0);
        fg->addWidget(cbFsize, 1, 1);
        fg->addWidget(ckFontbold, 2, 1);
        fg->addWidget(lbFontex, 3, 0, 1, 2);
        // Only the family is taken over, so the size and weight already set on the sample survive
        // a change of font.
        connect(fcbFont, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
            QFont sample = lbFontex->font();
            sample.setFamily(f.family());
            lbFontex->setFont(sample);
        });
        connect(ckFontbold, &QCheckBox::toggled, this, [this](bool on) {
            QFont sample = lbFontex->font();
            sample.setBold(on);
            lbFontex->setFont(sample);
        });
        connect(cbFsize, &QComboBox::currentTextChanged, this, [this] { cbFsizeChange(); });
        g->addWidget(font, 1, 1);

        g->addWidget(radios(rgForm_edit_position, U("자료 등록/수정 화면의 위치 "),
                            {U("전체 화면의 왼쪽 상단 ( |◁. 0)"), U("전체 화면의 우측 상단 ( ▷|. 0)"), U("화면의 중앙")}),
                     2, 1);
        auto *tel = new QGroupBox(U("전화번호 입력"), TabSheet5);
        auto *tl = new QVBoxLayout(tel);
        cbAutotel = new QCheckBox(U("전화번호 자리 맞춤을 사용합니다. (권장)"), tel);
        tl->addWidget(cbAutotel);
        tl->addWidget(new QLabel(U("02-123-4567 ▶ \"  02) 123-4567\""), tel));
        tl->addWidget(new QLabel(U("입력된 전화번호를 4)4-4 자리로 조절됩니다.\n선택하지 않으면 입력한 그대로 저장됩니다."), tel));
        cbDdd = new QComboBox(tel);
        cbDdd->addItems({"", "02", "031", "032", "033", "041", "042", "043", "051", "052", "053", "054", "055", "061",
                         "062", "063", "064"});
        // Hidden, yet still loaded and saved with the rest, so a stored code that is among the
        // entries passes through a save unchanged.
        cbDdd->setVisible(false);
        g->addWidget(tel, 3, 0);
        g->addWidget(radios(rgNewpoint, U("신규 등록 위치"), {U("현재위치에"), U("맨 뒷부분에")}), 3, 1);
        cbIs_daily_tidewatch_show = new QCheckBox(U("시작시 생일/결혼기념일 등 일정 보기"), TabSheet5);
        cbDdname_autoadd = new QCheckBox(U("신규등록시 담당자(등록자) 자동 등록"), TabSheet5);
        g->addWidget(cbIs_daily_tidewatch_show, 4, 0, 1, 2);
        g->addWidget(cbDdname_autoadd, 5, 0, 1, 2);
    }
    pcPage->addTab(TabSheet5, U("기타 설정"));

    TabSheet2 = new QWidget;
    {
        auto *v = new QVBoxLayout(TabSheet2);
        cbAutoupgrade = new QCheckBox(U("프로그램 시작시 자동업그레이드 사항이 있으면 자동업그레이드를 시작 합니다."), TabSheet2);
        cbNotice = new QCheckBox(U("프로그램 시작시 공지사항을 확인 합니다."), TabSheet2);
        v->addWidget(cbAutoupgrade);
        v->addWidget(cbNotice);
        v->addStretch(1);
    }
    pcPage->addTab(TabSheet2, U("업그레이드/공지"));

    tbBackup = new QWidget;
    {
        auto *v = new QVBoxLayout(tbBackup);
        auto *row = new QHBoxLayout;
        cbBackupdays = new QComboBox(tbBackup);
        // LoadControls looks for the stored number of days among these texts. A number that is not
        // listed leaves the box unselected, and saving then keeps the old period.
        cbBackupdays->addItems({"0", "1", "2", "3", "4", "5", "6", "7", "10", "15", "20", "25", "30"});
        row->addWidget(new QLabel(U("프로그램 시작시 마지막 백업한 날짜부터 "), tbBackup));
        row->addWidget(cbBackupdays);
        row->addWidget(new QLabel(U("일이 지나면 백업을 알립니다."), tbBackup));
        v->addLayout(row);
        v->addWidget(new QLabel(U("0 일이 선택되면 알림을 하지 않습니다."), tbBackup));
        v->addWidget(new QLabel(U("백업 자료는 프로그램 폴더의 \"Backup\" 폴더에 저장됩니다."), tbBackup));
        v->addStretch(1);
    }
    pcPage->addTab(tbBackup, U("백업"));

    auto *buttons = new QHBoxLayout;
    bcmdSave = new QPushButton(U("저장"), this);
    bcmdCancel = new QPushButton(U("취소"), this);
    buttons->addStretch(1);
    buttons->addWidget(bcmdSave);
    buttons->addWidget(bcmdCancel);
    layout->addLayout(buttons);
    connect(bcmdSave, &QPushButton::clicked, this, [this] { bcmdSaveClick(); });
    connect(bcmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the pages are added, because adding the first tab already changes the
    // current page. From here on the caption dataset is opened on entering its page and closed on
    // leaving it.
    connect(pcPage, &QTabWidget::currentChanged, this, [this](int) {
        // Captions edited on the page are posted before the page is left.
        if (pcPage->currentWidget() == tsField)
            OpenFieldTitles();
        else
            CloseFieldTitles();
    });
    // Enter moves on, as in the other forms of the program.
    const QList<QLineEdit *> edits = findChildren<QLineEdit *>();
    // Comes after the pages are built, since findChildren finds only widgets that already exist in
    // the dialog.
    InstallEnterMovesFocus(this, QList<QWidget *>(edits.begin(), edits.end()));
}

// The members, the model among them, are destroyed before the child widgets, which the QWidget
// base deletes later. Detaching the view first keeps it from holding a model that is gone.
TfrmConfig::~TfrmConfig()
{
    dgField->setModel(nullptr);
}

void TfrmConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Loads once only: a second show of the same dialog must not overwrite what the user has typed.
// The caption page needs its own opening here because it may already be the current page, with no
// page change to trigger it.
void TfrmConfig::FormShow()
{
    if (!loaded_) {
        loaded_ = true;
        LoadControls();
        if (pcPage->currentWidget() == tsField)
            OpenFieldTitles();
    }
}

int TfrmConfig::SwatchColour(int i) const
{
    return colours_[i];
}

// When the lookup ends without a choice, both address boxes stay as they are.
void TfrmConfig::sbAddrhomeClick()
{
    // The address line is kept in 80 bytes.
    if (const std::optional<PostalAddress> chosen = OpenPostalLookup(this, QString(), 80)) {
        edAddr1->setText(chosen->line);
        edZip->setText(chosen->zipcode);
    }
}

// colours_ holds the value that will be saved, and the style sheet only displays it. Changing one
// without the other would save a colour the user does not see.
void TfrmConfig::SetSwatchColour(int i, int bgr)
{
    colours_[i] = bgr;
    swatches[i]->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;")
                                   .arg(ColorFromBgr(bgr).name()));
}

// Fills the widgets from settings_ and changes nothing in it, so cancelling the dialog needs no
// undo of these fields.
void TfrmConfig::LoadControls()
{
    const UserSettings &s = settings_;
    labId->setText(s.user_id);
    edName->setText(s.name);
    edUtel->setText(s.utel);
    edUphon->setText(s.uphon);
    edWww->setText(s.www);
    edEmail->setText(s.email);
    edZip->setText(s.zip);
    edAddr1->setText(s.addr1);
    edAddr2->setText(s.addr2);
    // A stored password is never shown: empty boxes keep it.
    edUserpassword->clear();
    edUserpassword2->clear();
    cbAutotel->setChecked(s.is_tel_autoform != 0);
    cbLoginPwdchk->setChecked(s.show_login_pwd != 0);
    cbConfigPwdchk->setChecked(s.show_config_pwd != 0);
    ckFontbold->setChecked(s.FONT_BOLD != 0);
    cbAutoupgrade->setChecked(s.is_autoupgrade != 0);
    cbNotice->setChecked(s.is_shownotice != 0);
    // Only 1 counts as on for this flag and the next, whereas the flags above take every value but
    // 0: a stored 2 shows as off here and as on there.
    cbIs_daily_tidewatch_show->setChecked(s.is_daily_tidewatch_show == 1);
    cbDdname_autoadd->setChecked(s.is_ddname_autoadd == 1);
    Checked(rgZipmode, 2, s.is_zipmode);
    Checked(rgForm_edit_position, 3, s.form_edit_position);
    Checked(rgNewpoint, 2, s.newdata_point);
    const QString label = s.prn_label_default;
    // Only the first syllable is compared: "직장" gives 2, "집" gives 1, and everything else, "No"
    // included, gives 0.
    Checked(rgPrnlabel_default, 3,
            label.startsWith(U("직")) ? 2 : !label.startsWith(U("집")) ? 0 : 1);
    for (int i = 0; i < 12; ++i)
        SetSwatchColour(i, *ColourField(settings_, i));
    // An empty name leaves the box on the font it already shows.
    if (!s.FONT_NAME.isEmpty())
        fcbFont->setCurrentFont(QFont(s.FONT_NAME));
    QFont boxFont = fcbFont->font();
    boxFont.setBold(s.FONT_BOLD != 0);
    fcbFont->setFont(boxFont);
    // Selecting the size also runs cbFsizeChange, which sets the sample to it. A size outside 6 to
    // 20 is not in the list and leaves the box unselected.
    SelectText(cbFsize, QString::number(s.FONT_SIZE), -1);
    SelectText(cbDdd, s.default_ddd, -1);
    SelectText(cbMaxlist, s.list_starting_maxlist, 0);
    SelectText(cbBackupdays, QString::number(s.backup_days), -1);
    ApplyGridFont(dgField, s);
}

// Without a database connection the page simply stays empty.
void TfrmConfig::OpenFieldTitles()
{
    if (!Dm || !Dm->IsDatabaseConnected())
        return;
    // Posts a pending edit and detaches the grid before a new dataset takes the place of the old
    // one, so calling this twice in a row does no harm.
    CloseFieldTitles();
    fqrField_ = std::make_unique<SqlDataSet>(Dm->fdbAddr, Dm->fdbAddr_update, QStringLiteral("ADDRINFO"),
                                             QStringList{QStringLiteral("OID"), QStringLiteral("USERID"),
                                                         QStringLiteral("OFFICEID")});
    fqrField_->SetSelectSql(QStringLiteral("SELECT * FROM ADDRINFO WHERE ISTITLE = 'T' ORDER BY FDOC "));
    // On failure the dataset is dropped again. Elsewhere a non-null fqrField_ is taken to mean an
    // open set, and dgFieldDblClick and CloseFieldTitles test nothing more than that.
    if (!fqrField_->Open()) {
        fqrField_.reset();
        return;
    }
    fieldModel_ = std::make_unique<DataSetModel>(fqrField_.get());
    fieldModel_->SetColumns({{QStringLiteral("FDOC"), U("내용")},
                             {QStringLiteral("FTITLE"), U("필드명 (사용자 정의) : 최대 한글 7자 미만")}});
    dgField->setModel(fieldModel_.get());
    dgField->horizontalHeader()->setStretchLastSection(true);
}

// The order matters: the edit is posted while the set still exists, the view lets go of the model,
// and the model goes before the dataset it points to. With nothing open it returns at once, so
// done can call it whatever page was used.
void TfrmConfig::CloseFieldTitles()
{
    if (!fqrField_)
        return;
    if (fqrField_->GetState() == SqlDataSet::State::Edit || fqrField_->GetState() == SqlDataSet::State::Insert)
        fqrField_->Post();
    dgField->setModel(nullptr);
    fieldModel_.reset();
    fqrField_.reset();
}

// Changes one caption and posts it straight away, so the new caption does not depend on the save
// button. A cancelled input leaves the row untouched.
void TfrmConfig::dgFieldDblClick(int row)
{
    if (!fqrField_ || !fqrField_->MoveTo(row))
        return;
    const QString current = fqrField_->AsString(QStringLiteral("FTITLE"));
    QString entered;
    bool ok = false;
    if (CaptionInput()) {
        ok = CaptionInput()(current, entered);
    } else {
        entered = QInputDialog::getText(this, U("환경설정"), U("새로운 필드 제목을 입력해 주세요"), QLineEdit::Normal,
                                        current, &ok);
    }
    if (!ok)
        return;
    fqrField_->Edit();
    // The cut counts QString characters, not bytes: of a 20-character entry the first 17 are
    // stored.
    fqrField_->SetValue(QStringLiteral("FTITLE"), entered.left(17));
    fqrField_->Post();
}

// Changes the swatch alone; the settings get the colour in bcmdSaveClick. A cancelled colour
// dialog returns an invalid colour, and the old one then stays.
void TfrmConfig::GetTextcolor(int swatch)
{
    int chosen = 0;
    bool ok = false;
    if (ColourChooser()) {
        ok = ColourChooser()(SwatchColour(swatch), chosen);
    } else {
        const QColor c = QColorDialog::getColor(ColorFromBgr(SwatchColour(swatch)), this);
        ok = c.isValid();
        chosen = BgrOf(c);
    }
    if (ok)
        SetSwatchColour(swatch, chosen);
}

// An unselected box has empty text, which is not a number, so the sample keeps its size.
void TfrmConfig::cbFsizeChange()
{
    bool ok = false;
    const int size = cbFsize->currentText().toInt(&ok);
    if (!ok || size <= 0)
        return;
    QFont sample = lbFontex->font();
    sample.setPointSize(size);
    lbFontex->setFont(sample);
    // The font may not have that size; the list then shows the size it really took.
    const QString taken = QString::number(lbFontex->font().pointSize());
    // setCurrentIndex brings control back into this handler through currentTextChanged. If 7 was
    // asked for and the font reports 8, the list moves to 8, and the nested call ends once the two
    // agree. A size that is not in the list is left alone, so no further call follows.
    if (taken != cbFsize->currentText()) {
        const int i = cbFsize->findText(taken);
        if (i >= 0)
            cbFsize->setCurrentIndex(i);
    }
}

// Saves in a fixed order: password check, the user's row in the database, a new login token if
// needed, the settings in use, and last the closing of the dialog. Each early return leaves the
// dialog open with everything typed still in it and settings_ unchanged.
void TfrmConfig::bcmdSaveClick()
{
    const QString password = edUserpassword->text();
    const QString confirmation = edUserpassword2->text();
    // One filled box is enough to count as a password change, so a password typed without its
    // confirmation is refused as a mismatch instead of being ignored.
    const bool newPassword = !password.isEmpty() || !confirmation.isEmpty();
    if (newPassword) {
        const QString refusal = CheckNewPassword(password, confirmation, AdminDefaultPassword());
        if (!refusal.isEmpty()) {
            ShowMessage(refusal, this);
            return;
        }
    }
    // Taken into the settings in use once the user's row has them.
    UserSettings s = settings_;
    s.name = edName->text();
    // Cut by bytes, because the address line is bounded by bytes while the edit box sets no such
    // limit.
    s.addr1 = CutToBytes(edAddr1->text(), 80);
    s.addr2 = edAddr2->text();
    s.zip = edZip->text();
    s.utel = edUtel->text();
    s.uphon = edUphon->text();
    s.email = edEmail->text();
    s.www = edWww->text();
    if (newPassword)
        s.user_pwd = password;
    s.com_mode = 1;
    s.is_tel_autoform = cbAutotel->isChecked() ? 1 : 0;
    s.show_login_pwd = cbLoginPwdchk->isChecked() ? 1 : 0;
    s.show_config_pwd = cbConfigPwdchk->isChecked() ? 1 : 0;
    s.is_zipmode = CheckedIndex(rgZipmode, 2);
    s.form_edit_position = CheckedIndex(rgForm_edit_position, 3);
    s.newdata_point = CheckedIndex(rgNewpoint, 2);
    s.list_starting_maxlist = cbMaxlist->currentText();
    for (int i = 0; i < 12; ++i)
        *ColourField(s, i) = SwatchColour(i);
    s.default_ddd = cbDdd->currentText();
    s.FONT_NAME = fcbFont->currentFont().family();
    s.FONT_SIZE = cbFsize->currentText().toInt();
    s.FONT_BOLD = ckFontbold->isChecked() ? 1 : 0;
    s.is_autoupgrade = cbAutoupgrade->isChecked() ? 1 : 0;
    s.is_shownotice = cbNotice->isChecked() ? 1 : 0;
    s.is_daily_tidewatch_show = cbIs_daily_tidewatch_show->isChecked() ? 1 : 0;
    s.is_ddname_autoadd = cbDdname_autoadd->isChecked() ? 1 : 0;
    const int label = CheckedIndex(rgPrnlabel_default, 3);
    // These texts must begin the way LoadControls expects, or the choice would come back as a
    // different button at the next opening.
    s.prn_label_default = label == 2 ? U("직장") : label == 1 ? U("집") : QStringLiteral("No");
    // A period that is none of the entries stays as it was.
    if (cbBackupdays->currentIndex() >= 0)
        s.backup_days = cbBackupdays->currentText().toInt();

    // A separate copy for the database, in which an empty password means no change. s keeps the
    // current password, so settings_ does not lose it below.
    UserSettings row = s;
    if (!newPassword)
        row.user_pwd.clear(); // the stored password stays as it is
    // Whenever the row is not known to hold what was typed (another PC holds it, the server is
    // gone, its answer to the commit was lost), the dialog stays with what was typed (a new
    // password among it) to be saved again: closed, it would read as saved.
    OwnRowEnd end = OwnRowEnd::Failed;
    // end starts as Failed, so an outcome that is never filled in is treated as not saved.
    const bool saved = SaveOwnUserRow(row, &end);
    switch (end) {
    case OwnRowEnd::Saved:
        break;
    case OwnRowEnd::Held:
        ShowMessage(RowHeldError().text(), this);
        return;
    case OwnRowEnd::Uncertain:
        ShowMessage(UncertainSaveText(), this);
        return;
    case OwnRowEnd::Failed:
        ShowMessage(U("사용자 정보를 서버에 저장하지 못했습니다. 입력한 내용은 그대로 있습니다.\n"
                      "서버에 다시 연결되면 다시 저장하세요."),
                    this);
        return;
    }
    // A new password revokes the stored logins of every PC; this PC's gets a fresh one.
    if (saved && newPassword && !s.login_token.isEmpty())
        s.login_token = IssueLoginToken(s.user_oid);
    // Comes after the token is issued, so that both the settings in use and the saved ones carry
    // the new token.
    settings_ = s;
    SaveUserSettings(s);
    accept();
}

// Saving and cancelling both pass through here. A caption still being edited is posted first, so
// that the reload picks it up. The reload is needed after a cancel too, because caption changes
// have gone to the database by then.
void TfrmConfig::done(int result)
{
    CloseFieldTitles();
    LoadFieldTitles(settings_.field_titles);
    QDialog::done(result);
}

// Returns true once the dialog has been shown, whether it was saved or cancelled. False means
// there was no data module, or the login that guards the settings did not succeed.
bool RunConfigDialog(QWidget *owner, bool captionsPage)
{
    if (!Dm)
        return false;
    if (Dm->UserSettings.show_config_pwd == 1 && !RunLoginDialog(3))
        return false;
    TfrmConfig dialog(Dm->UserSettings, owner);
    // Choosing the page before the dialog runs already opens the captions through currentChanged.
    // FormShow then opens them again, which first closes the earlier set.
    if (captionsPage)
        dialog.pcPage->setCurrentWidget(dialog.tsField);
    RunDialog(dialog);
    return true;
}

/*
 * Builds the small dialogs around text messaging in code and handles the clicks and lookups behind
 * them. Constructors lay out the widgets and keep pointers to them in public members, through
 * which other code can read choices or set texts. Three dialogs report the user's decision in a
 * field named ok, set just before they close. The account dialog copies stored settings into its
 * fields when shown and back again on save. The contact picker refills its group list when shown,
 * queries contacts as the group text changes and hands numbers to a callback given at
 * construction. Dm may be null, and both methods that use it here test it first.
 */
#include "messaging/Unsmsdialogs.h"

#include "messaging/Unsmssettings.h"
#include "messaging/Unsmsserver.h"

#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "core/text/Untext.h"
#include "core/ui/Ungridlook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// In a QDialog a push button is auto-default from the start, so Enter in a line edit could click
// it. Switching that off means a button made here reacts to Enter only when it has been made the
// default explicitly.
QPushButton *Button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

// Rounds to a whole number and pads with spaces on the left to four characters: 20 gives "  20",
// 9.9 gives "  10" and 12345 stays five characters long.
QString Price(float value)
{
    return QString::asprintf("%4.0f", double(value));
}

// Three rows of a caption and a value label from the first row of the grid on.
void AddLabelRows(QGridLayout *grid, QWidget *parent, const char *const (&titles)[3], QLabel **(&labels)[3],
                  const QStringList &values)
{
    // labels holds the addresses of the caller's member pointers, so this loop fills those
    // members. It occupies grid rows 0 to 2, and callers must put anything further from row 3 on.
    // A values list that is too short gives an empty label, because QStringList::value returns an
    // empty string outside its range.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(titles[i]), parent), i, 0);
        *labels[i] = new QLabel(values.value(i), parent);
        grid->addWidget(*labels[i], i, 1);
    }
}

// Two buttons side by side on a row of the grid.
std::pair<QPushButton *, QPushButton *> AddButtonRow(QGridLayout *grid, QWidget *parent, int row, const QString &first,
                                                     const QString &second)
{
    // The new buttons are returned in column order, left one first, and are not connected to
    // anything yet. The caller has to attach the handlers.
    auto *a = Button(first, parent);
    auto *b = Button(second, parent);
    grid->addWidget(a, row, 0);
    grid->addWidget(b, row, 1);
    return {a, b};
}
} // namespace

// --- TfrmSms_mms_check ------------------------------------------------------------------

QString TfrmSms_mms_check::Explanation()
{
    return U("입력한 문자가 90자를 넘거나\r\n전송할 이미지 파일이 있습니다.\r\n( 단문발송 (SMS)은 90자 미만입니다. )\r\n\r\n"
             "90자 이상의 문자 또는 이미지 파일을  보내기 위해서는 \r\nLMS (장문발송 : 91~1000 자 ) 모드로 발송합니다.\r\n\r\n"
             "이미지가 함께 발송될경우 MMS( 멀티 메시지)발송이 가능합니다.\r\nMMS의 요금은 오른쪽 요금조회를 클릭하세요 !!\r\n\r\n"
             "LMS 또는 MMS 발송을 하시겠습니까.?");
}

// Lays out the explanation on the left and the price list with the two buttons on the right. The
// account is read only during construction, so a later change of its prices does not reach an open
// dialog.
TfrmSms_mms_check::TfrmSms_mms_check(const MessagingAccount &account, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSms_mms_check"));
    setWindowTitle(U("LMS / MMS 발송"));
    auto *layout = new QHBoxLayout(this);
    // The text is kept with CR LF line ends, while the label needs plain LF, so the pairs are
    // converted on a copy here.
    auto *text = new QLabel(QString(Explanation()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    layout->addWidget(text);
    auto *prices = new QGridLayout;
    const char *const rows[3] = {"SMS (   90 자 미만 ) :", "LMS ( 1000 자 미만 ) :", "MMS ( 이미지 첨부  ) :"};
    // The captions, these label addresses and account.price are matched by index alone: 0 is SMS,
    // 1 is LMS, 2 is MMS. Reordering one of them without the others puts a price beside the wrong
    // caption.
    QLabel **labels[3] = {&labSms, &labLms, &labMms};
    QStringList values;
    for (int i = 0; i < 3; ++i)
        values << Price(account.price[i]) + U("원 (VAT 별도)");
    AddLabelRows(prices, this, rows, labels, values);
    const auto [send, cancel] = AddButtonRow(prices, this, 4, U("LMS/ MMS 보내기"), U("취소"));
    layout->addLayout(prices);
    // ok is set before accept(), because accept() emits its signals at once and a slot connected
    // to them must already see the decision.
    connect(send, &QPushButton::clicked, this, [this] {
        ok = 1;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        ok = 0;
        reject();
    });
}

// --- TfrmSmsSending ---------------------------------------------------------------------

TfrmSmsSending::TfrmSmsSending(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSmsSending"));
    setWindowTitle(U("자료전송중 ..."));
    auto *layout = new QVBoxLayout(this);
    labSender = new QLabel(this);
    labLast = new QLabel(U("전송 준비중"), this);
    pbIng = new QProgressBar(this);
    pbIng->setValue(0);
    layout->addWidget(labSender);
    layout->addWidget(labLast);
    layout->addWidget(pbIng);
    bcmdCancel = new QPushButton(U("전송 중지"), this);
    bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    layout->addWidget(bcmdCancel, 0, Qt::AlignRight);
    // The size must be set before the move below, which calculates the position from width() and
    // height().
    resize(380, 140);
    if (const QScreen *screen = this->screen()) {
        // availableGeometry leaves out the taskbar. With an area of 1920 by 1040 at the origin,
        // right() is 1919 and bottom() is 1039, so the 380 by 140 window moves to 1539, 899.
        const QRect area = screen->availableGeometry();
        move(area.right() - width(), area.bottom() - height());
    }
}

// --- TfrmSmsSendResult ------------------------------------------------------------------

TfrmSmsSendResult::TfrmSmsSendResult(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSmsSendResult"));
    setWindowTitle(U("확인"));
    // Together with the attribute below, this puts the summary above other windows without taking
    // the keyboard focus from the one in use. Changing a window flag hides a visible widget, so it
    // belongs here, before the first show.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *grid = new QGridLayout(this);
    const char *const titles[3] = {"전체전송 :", "전송완료 :", "전송실패 :"};
    QLabel **labels[3] = {&labTotal, &labSend_true, &labSend_false};
    AddLabelRows(grid, this, titles, labels, {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
    const auto [results, close] = AddButtonRow(grid, this, 3, U("전송 결과 조회"), U("닫기"));
    connect(results, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Shows the three numbers as given and does not check that sent and failed add up to total; the
// caller keeps them consistent.
void TfrmSmsSendResult::SetCounts(int total, int sent, int failed)
{
    labTotal->setText(QString::number(total));
    labSend_true->setText(QString::number(sent));
    labSend_false->setText(QString::number(failed));
}

// --- TfrmSmsAutoResult ------------------------------------------------------------------

TfrmSmsAutoResult::TfrmSmsAutoResult(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSmsAutoResult"));
    setWindowTitle(U("SMS/ MMS 최종 전송 결과"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(U("자동 문자 발송시 오류로 인하여 발송에 실패했습니다.\n내용을 확인 후 다시 사용해 주세요."), this));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(U("결과 코드 No : "), this), 0, 0);
    labCode = new QLabel(QStringLiteral("0"), this);
    grid->addWidget(labCode, 0, 1);
    grid->addWidget(new QLabel(U("결과  : "), this), 1, 0);
    labDoc = new QLabel(this);
    grid->addWidget(labDoc, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(U("( \"환경\"-\"SMS 문자발송 환경설정\" 에서 환경을 확인해 주세요)"), this));
    cbDelete = new QCheckBox(U("이 메시지는 더 이상 알리지 않습니다."), this);
    layout->addWidget(cbDelete);
    auto *confirm = Button(U("확인"), this);
    layout->addWidget(confirm);
    connect(confirm, &QPushButton::clicked, this, &TfrmSmsAutoResult::ConfirmClick);
}

void TfrmSmsAutoResult::ConfirmClick()
{
    if (cbDelete->isChecked()) {
        SmsSettings local;
        // With Dm present the reference points at its settings, so the copy in memory is reset
        // along with the stored one. Without Dm the local object is loaded first, so that the save
        // starts from the recorded values rather than from defaults.
        SmsSettings &s = Dm ? Dm->SmsSettings : local;
        if (!Dm)
            LoadSmsAutoSendResult(s);
        s.last_auto_result = 0;
        s.last_auto_text.clear();
        SaveSmsAutoSendResult(s);
    }
    // Runs whether or not the box is ticked; without the tick the recorded result stays as it is.
    accept();
}

// --- TfrmSmsConfig ----------------------------------------------------------------------

TfrmSmsConfig::TfrmSmsConfig(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSmsConfig"));
    setWindowTitle(U("SMS 환경설정"));
    auto *layout = new QVBoxLayout(this);
    auto *page = new QGroupBox(U("이용자 정보"), this);
    auto *grid = new QGridLayout(page);
    auto *account = new QGroupBox(U("Kestrelon 문자 발송"), page);
    auto *ag = new QGridLayout(account);
    // Makes a line edit with a length limit, which Qt applies to text set by code as well as to
    // typing. The Latin setting is a hint to the input method and rejects no characters.
    auto edit = [](QWidget *parent, int max, bool latin) {
        auto *e = new QLineEdit(parent);
        e->setMaxLength(max);
        if (latin)
            e->setInputMethodHints(Qt::ImhLatinOnly);
        return e;
    };
    edId = edit(account, 20, true);
    edPwd1 = edit(account, 20, true);
    edPwd2 = edit(account, 20, true);
    // Typed password characters are never echoed anywhere.
    edPwd1->setEchoMode(QLineEdit::Password);
    edPwd2->setEchoMode(QLineEdit::Password);
    ag->addWidget(new QLabel(U("아이디"), account), 0, 0);
    ag->addWidget(edId, 0, 1);
    ag->addWidget(new QLabel(U("비밀번호"), account), 1, 0);
    ag->addWidget(edPwd1, 1, 1);
    ag->addWidget(new QLabel(U("확인"), account), 2, 0);
    ag->addWidget(edPwd2, 2, 1);
    grid->addWidget(account, 0, 0);
    auto *numbers = new QGroupBox(page);
    auto *ng = new QVBoxLayout(numbers);
    ng->addWidget(new QLabel(U("* 문자를 보낸후 응답 받을 \n  전화 번호를 입력해 주세요"), numbers));
    // The position in edRtel is the index into settings.RTEL, which Load and SaveClick rely on.
    // Object names count from 1, so index 0 is edRtel1.
    for (int i = 0; i < 4; ++i) {
        edRtel << edit(numbers, 14, false);
        edRtel.last()->setObjectName(QStringLiteral("edRtel%1").arg(i + 1));
        ng->addWidget(edRtel.last());
    }
    grid->addWidget(numbers, 1, 0);
    cbPassword = new QCheckBox(U("문자 보낼때 마다 비밀번호를 묻습니다."), page);
    // The box is hidden, yet Load still sets it and SaveClick still writes it, so a stored choice
    // survives a save.
    cbPassword->setVisible(false);
    auto *titles = new QGroupBox(U("이모티콘 머릿말 변경"), page);
    auto *tg = new QGridLayout(titles);
    tg->addWidget(new QLabel(U("현 재"), titles), 0, 0);
    tg->addWidget(new QLabel(U("변경후"), titles), 0, 1);
    // Row 0 holds the column headings, so title i sits on row i + 1. The label keeps showing the
    // stored title while the edit beside it takes the new one.
    for (int i = 0; i < 10; ++i) {
        labConv << new QLabel(titles);
        edConv << edit(titles, 6, false);
        edConv.last()->setObjectName(QStringLiteral("edConv%1").arg(i + 1));
        tg->addWidget(labConv.last(), i + 1, 0);
        tg->addWidget(edConv.last(), i + 1, 1);
    }
    // Spans two rows, so the titles stand beside both the account box and the sender numbers.
    grid->addWidget(titles, 0, 1, 2, 1);
    layout->addWidget(page);
    auto *buttons = new QHBoxLayout;
    auto *save = Button(U("저장"), this);
    auto *cancel = Button(U("취소"), this);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        ok = 0;
        reject();
    });
}

// Loading at show time makes a reused dialog start from the stored settings, dropping whatever was
// typed and not saved before.
void TfrmSmsConfig::showEvent(QShowEvent *event)
{
    Load();
    QDialog::showEvent(event);
}

void TfrmSmsConfig::Load()
{
    LoadSmsSettings(settings);
    edId->setText(settings.KESTRELON_ID);
    // Both password fields get the stored value, so saving without touching them passes the
    // comparison in SaveClick.
    edPwd1->setText(settings.KESTRELON_PWD);
    edPwd2->setText(settings.KESTRELON_PWD);
    for (int i = 0; i < 4; ++i)
        edRtel[i]->setText(settings.RTEL[i]);
    // Only a leading "1" counts as ticked; an empty or different value reads as unticked and is
    // saved as "0".
    cbPassword->setChecked(settings.ANY_PASSWORD.startsWith(QLatin1Char('1')));
    for (int i = 0; i < 10; ++i) {
        labConv[i]->setText(settings.EXAMTITLE[i]);
        edConv[i]->setText(settings.EXAMTITLE[i]);
    }
}

// Returns true only when the settings were written and the dialog was accepted. On either failure
// the dialog stays open with the typed values still in its fields.
bool TfrmSmsConfig::SaveClick()
{
    // The comparison comes before anything is copied, so a mismatch leaves settings untouched.
    if (edPwd1->text() != edPwd2->text()) {
        ShowMessage(U("비밀번호 입력이 잘못 되었습니다."), this);
        edPwd1->setFocus();
        return false;
    }
    settings.KESTRELON_ID = edId->text();
    settings.KESTRELON_PWD = edPwd1->text();
    for (int i = 0; i < 4; ++i)
        settings.RTEL[i] = edRtel[i]->text();
    settings.ANY_PASSWORD = cbPassword->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    for (int i = 0; i < 10; ++i)
        settings.EXAMTITLE[i] = edConv[i]->text();
    // By now settings already holds the typed values, even if writing fails. ok becomes 1 only
    // after a successful write.
    if (!SaveSmsSettings(settings)) {
        ShowMessage(U("설정 파일을 저장하지 못했습니다."), this);
        return false;
    }
    ok = 1;
    accept();
    return true;
}

// --- TfrmSmsmode ------------------------------------------------------------------------

TfrmSmsmode::TfrmSmsmode(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSmsmode"));
    setWindowTitle(U("대상 선택"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(U("▶ 문자발송 대상을 선택합니다.."), this));
    auto *group = new QGroupBox(U("보낼 대상"), this);
    auto *gl = new QVBoxLayout(group);
    // The order of these captions defines the numbers SendMode returns, so a new choice belongs at
    // the end.
    for (const char *item : {"검색된 모든 자료", "(☞) 표시된 자료만", "부분 표시된 자료만"}) {
        rgSendmode << new QRadioButton(U(item), group);
        gl->addWidget(rgSendmode.last());
    }
    // One button is checked from the start, and buttons sharing a parent exclude each other, so
    // there is a choice even if the user touches nothing.
    rgSendmode[0]->setChecked(true);
    layout->addWidget(group);
    cbAfter = new QCheckBox(U("현재 위치 부터 나머지 자료에 대해서만 적용"), this);
    cbHome = new QCheckBox(U("집 전화 번호에 휴대폰 번호가 입력된 경우 함께 전송"), this);
    layout->addWidget(cbAfter);
    layout->addWidget(new QLabel(U("(앞부분을 전송한 후 나머지 부분을 보낼때 사용하세요)"), this));
    layout->addWidget(cbHome);
    layout->addWidget(new QLabel(U("☞   표시 :스패이스 버턴을 누르면 됩니다."), this));
    layout->addWidget(new QLabel(U("부분 표시 :Ctrl 키 또는 Shift 키를 누른 상태에서 마우스로 선택"), this));
    auto *buttons = new QHBoxLayout;
    auto *send = Button(U("보내기"), this);
    auto *cancel = Button(U("취소"), this);
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Block-selected rows have no "from here on".
    connect(rgSendmode[2], &QRadioButton::toggled, this, [this](bool on) {
        // toggled also fires when this choice is switched off, and then cbAfter must keep its
        // state.
        if (on)
            cbAfter->setChecked(false);
    });
    connect(send, &QPushButton::clicked, this, [this] {
        ok = 1;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        ok = 0;
        reject();
    });
}

// Returns the position of the checked button, 0 to 2. The 0 after the loop covers the case of no
// button being checked.
int TfrmSmsmode::SendMode() const
{
    for (int i = 0; i < rgSendmode.size(); ++i)
        if (rgSendmode[i]->isChecked())
            return i;
    return 0;
}

// --- TfrmSeeklist -----------------------------------------------------------------------

TfrmSeeklist::TfrmSeeklist(std::function<void(const QString &, const QString &)> add, QWidget *owner)
    : QDialog(owner), add_(std::move(add))
{
    setObjectName(QStringLiteral("frmSeeklist"));
    setWindowTitle(U("자료검색"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(U("그룹"), this));
    cblConcern1 = new QComboBox(this);
    cblConcern1->setEditable(true);
    cblConcern1->lineEdit()->setMaxLength(10);
    top->addWidget(cblConcern1, 1);
    layout->addLayout(top);
    // Column order matters: GroupChanged appends name, company and mobile number in this order,
    // and RegisterClick reads columns 0 and 2 by number.
    model = new QStandardItemModel(0, 3, this);
    model->setHorizontalHeaderLabels({U("이름"), U("회사명"), U("휴대폰")});
    dbgData = new QTableView(this);
    dbgData->setModel(model);
    SetupGrid(dbgData, {.select = QAbstractItemView::SelectItems, .selection = QAbstractItemView::ExtendedSelection,
                        .rowTitles = true});
    dbgData->setColumnWidth(0, 96);
    dbgData->setColumnWidth(1, 152);
    dbgData->setColumnWidth(2, 117);
    DrawGridCell(dbgData, 0xFFDE7C, 0);
    layout->addWidget(dbgData, 1);
    auto *buttons = new QHBoxLayout;
    auto *reg = Button(U("전화번호 등록"), this);
    auto *close = Button(U("닫기"), this);
    buttons->addWidget(reg);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The box is editable, so this fires for typed characters as well as for picking an entry, and
    // the query runs again each time.
    connect(cblConcern1, &QComboBox::currentTextChanged, this, &TfrmSeeklist::GroupChanged);
    connect(reg, &QPushButton::clicked, this, &TfrmSeeklist::RegisterClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 420);
}

void TfrmSeeklist::showEvent(QShowEvent *event)
{
    QStringList groups;
    FillDistinctList(QStringLiteral("CONCERN1"), QStringLiteral("CONCERN1"), groups);
    // The text is saved because clear() and addItems() replace it, the latter selecting the first
    // group. Putting it back keeps the box in step with the rows already in the grid; on a first
    // show it stays empty.
    const QString typed = cblConcern1->currentText();
    // Without the block, refilling the list would call GroupChanged for the intermediate texts,
    // running needless queries and replacing the rows.
    cblConcern1->blockSignals(true);
    cblConcern1->clear();
    cblConcern1->addItems(groups);
    cblConcern1->setEditText(typed);
    cblConcern1->blockSignals(false);
    QDialog::showEvent(event);
}

void TfrmSeeklist::GroupChanged(const QString &text)
{
    // Old rows go first, so a blank group, a null Dm or a failed query leaves the grid empty
    // instead of showing contacts of the previous group.
    model->removeRows(0, model->rowCount());
    const QString group = text.trimmed();
    if (group.isEmpty() || !Dm)
        return;
    QSqlQuery q(Dm->fdbAddr);
    // The group text is bound as a value, not pasted into the SQL. ESCAPE names the backslash as
    // escape character, so the pattern built by SmsContainsPattern has to use the same one.
    q.prepare(QStringLiteral("SELECT OID, NAME, OFFICE, CONCERN1, HPHONE, TEL1, TEL2, TEL3, FAX2 FROM ADDR "
                             "WHERE CONCERN1 LIKE ? ESCAPE '\\' ORDER BY NAME"));
    q.addBindValue(SmsContainsPattern(group));
    if (!q.exec()) {
        ShowMessage(q.lastError().text(), this);
        return;
    }
    while (q.next()) {
        // The model takes ownership of the items in appendRow. A NULL column becomes an empty
        // string, so each row has three items and RegisterClick can use them without a null test.
        QList<QStandardItem *> row;
        for (const char *column : {"NAME", "OFFICE", "HPHONE"})
            row << new QStandardItem(q.value(QLatin1String(column)).toString());
        model->appendRow(row);
    }
}

// Goes through every listed row, whatever is selected in the grid, and passes name and number to
// the callback.
void TfrmSeeklist::RegisterClick()
{
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString phone = model->item(r, 2)->text();
        // The length counts characters, separators included: "010-1234-5678" has 13 and passes,
        // "123-4567" has 8 and is skipped silently. Testing add_ matters because calling an empty
        // std::function throws.
        if (phone.size() >= 10 && add_)
            add_(model->item(r, 0)->text(), phone);
    }
}

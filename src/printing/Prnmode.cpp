/*
 * Lets the user choose how contacts are printed, builds the matching report and previews it.
 * PrintContactList runs the chooser modally: a mode button stores a mode number, closing stores
 * the scope, then RowsForScope picks the rows and MakeModeReport builds the report. Mode numbers
 * also index the title array, so a title edited in the chooser reaches the report built
 * afterwards. The sender-label dialog hands nothing over directly: it saves its fields, and mode 5
 * loads them again.
 */
#include "printing/Prnmode.h"

#include "printing/Unprncfg.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Owns a concrete report by value behind ModeReport, so MakeModeReport can return unrelated report
// classes through one pointer type. The reference from Report() is good only as long as the holder
// lives.
template <typename T>
class Holder : public ModeReport
{
public:
    // Builds T in place from the forwarded arguments, so T need be neither copyable nor movable.
    template <typename... A>
    explicit Holder(A &&...args) : value(std::forward<A>(args)...) {}
    report::TReport &Report() override { return value.Report(); }
    T value;
};

// Cancel gives nullopt, which the caller can tell from a title the user emptied: that comes back
// as an empty string.
std::optional<QString> AskTitleDialog(QWidget *parent, const QString &current)
{
    QDialog d(parent);
    d.setWindowTitle(U("프린트"));
    auto *l = new QVBoxLayout(&d);
    l->addWidget(new QLabel(U("프린트 출력물의 제목을 입력해 주세요"), &d));
    auto *edit = new QLineEdit(current, &d);
    edit->setMaxLength(40);
    l->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    l->addWidget(buttons);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}
} // namespace

// The caption source differs by mode: 0 and 10 take the user's captions, 4 and 7 the defaults, and
// 1 mixes the two. The labels and cards take no captions here.
std::unique_ptr<ModeReport> MakeModeReport(int mode, const ContactRows &rows, const PrintContext &context,
                                           bool listHasRows)
{
    const auto &t = context.titles.titles;
    switch (mode) {
    case 0:
        return std::make_unique<Holder<TContactList>>(0, rows, ContactCaptionsFrom(context.user, false), t[0]);
    case 1: {
        // Only the office caption comes from the user here; the other captions keep their
        // defaults.
        ContactCaptions captions = DefaultContactCaptions(false);
        captions.office = ContactCaptionsFrom(context.user, false).office;
        return std::make_unique<Holder<TContactList>>(1, rows, captions, t[1]);
    }
    case 2:
    case 3:
    case 8:
        return std::make_unique<Holder<TAddressLabels>>(SheetOfMode(mode), rows);
    case 4:
        // This flag tells about the whole list, not the rows of the chosen scope: a non-empty list
        // with an empty selection still gets a report.
        if (!listHasRows)
            return nullptr;
        return std::make_unique<Holder<TContactList>>(4, rows, DefaultContactCaptions(false), t[4]);
    case 5: {
        // Mode 5 ignores the rows. It reads back what bcmdPrintClick saved, so that save has to
        // come before this call.
        SenderLabel label;
        LoadSenderLabel(label, context.user);
        return std::make_unique<Holder<TSenderLabels>>(label);
    }
    case 6:
    case 9:
        return std::make_unique<Holder<TContactCards>>(mode, rows, context.photoFolder);
    case 7:
        return std::make_unique<Holder<TContactList>>(7, rows, DefaultContactCaptions(false), t[7]);
    case 10:
        return std::make_unique<Holder<TDetailSheet>>(rows, context.family, ContactCaptionsFrom(context.user, true),
                                                      t[10], context.photoFolder);
    default:
        return nullptr;
    }
}

// Keeps a reference to the titles: they must outlive the dialog, and edits land directly in the
// caller's object.
TfrmPrnmode::TfrmPrnmode(PrintTitles &titles, QWidget *parent) : QDialog(parent), titles_(titles)
{
    setObjectName(QStringLiteral("frmPrnmode"));
    setWindowTitle(U("프린트"));
    // No close box: a mode button, the sender labels or "닫 기" (Esc) end the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Default handlers for two of the three callbacks. RunSenderLabelDialog stays empty until the
    // caller sets it, and SpeedButton6 does nothing without it.
    AskTitle = [this](const QString &current) { return AskTitleDialog(this, current); };
    RunPrintSettingsDialog = [this] {
        TfrmPrnCfg cfg(this);
        cfg.exec();
    };

    auto *root = new QVBoxLayout(this);
    labBanner = new QLabel(U("▒  출력 방법을 선택해 주세요 !  ▒"), this);
    labBanner->setAlignment(Qt::AlignCenter);
    root->addWidget(labBanner);

    auto *grid = new QGridLayout;
    root->addLayout(grid);
    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    sbPrnDetail_1 = button(QStringLiteral("sbPrnDetail_1"), QString());
    sbPrnDetail_3 = button(QStringLiteral("sbPrnDetail_3"), QString());
    sbPrnPhone = button(QStringLiteral("sbPrnPhone"), QString());
    SpeedButton2 = button(QStringLiteral("SpeedButton2"), U("우편물 발송용 라벨    (A4 - 소)"));
    SpeedButton3 = button(QStringLiteral("SpeedButton3"), U("우편물 발송용 라벨    (A4 - 대)"));
    SpeedButton5 = button(QStringLiteral("SpeedButton5"), U("포켓용                     출력"));
    SpeedButton7 = button(QStringLiteral("SpeedButton7"), U("명함 (사진,연락처,주소)    출력"));
    SpeedButton11 = button(QStringLiteral("SpeedButton11"), U("사진,연락처(전화)          출력"));
    SpeedButton8 = button(QStringLiteral("SpeedButton8"), U("상세정보 (전화,주소,E-mail)출력"));
    SpeedButton9 = button(QStringLiteral("SpeedButton9"), U("등기/소포 발송용      라벨 출력"));
    // Pairs each button with the mode number MakeModeReport switches on. Mode 5 is absent because
    // it is reached through SpeedButton6Click, after its own dialog.
    const std::pair<QToolButton *, int> modes[] = {
        {sbPrnDetail_1, 10}, {sbPrnDetail_3, 0}, {sbPrnPhone, 1},    {SpeedButton2, 2}, {SpeedButton3, 3},
        {SpeedButton5, 4},   {SpeedButton7, 6},  {SpeedButton11, 9}, {SpeedButton8, 7}, {SpeedButton9, 8}};
    int row = 0;
    for (const auto &[b, tag] : modes) {
        grid->addWidget(b, row++, 0);
        // The number is copied into the lambda, since the slot runs long after the loop variable
        // is gone.
        connect(b, &QToolButton::clicked, this, [this, tag = tag] { sbPrnDetail_3Click(tag); });
    }
    sbConfig1 = button(QStringLiteral("sbConfig1"), QStringLiteral("..."));
    SpeedButton12 = button(QStringLiteral("SpeedButton12"), QStringLiteral("..."));
    SpeedButton13 = button(QStringLiteral("SpeedButton13"), QStringLiteral("..."));
    const std::pair<QToolButton *, int> titleButtons[] = {{sbConfig1, 10}, {SpeedButton12, 0}, {SpeedButton13, 1}};
    // Counting from 0 again puts each "..." button in column 1 beside the mode button it renames:
    // row 0 is title 10, row 1 title 0, row 2 title 1. This order must match the first three
    // entries of modes.
    row = 0;
    for (const auto &[b, tag] : titleButtons) {
        b->setToolTip(U("출력물 제목 설정"));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        grid->addWidget(b, row++, 1);
        connect(b, &QToolButton::clicked, this, [this, tag = tag] { sbConfig1Click(tag); });
    }

    SpeedButton6 = button(QStringLiteral("SpeedButton6"), U("  우편물을 보내는 쪽의  라벨 인쇄"));
    SpeedButton6->setToolTip(U("보내는사람 라벨을 출력합니다.\r\n(소봉투 용)"));
    root->addWidget(SpeedButton6);
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });

    auto *scopeBox = new QGroupBox(U("프린트 대상 자료"), this);
    auto *scopeLayout = new QVBoxLayout(scopeBox);
    rgPrnmode = new QButtonGroup(this);
    const char *scopes[] = {"검색된 모든 자료", "(☞) 표시된 자료만", "부분 표시된 자료만"};
    for (int i = 0; i < 3; ++i) {
        auto *rb = new QRadioButton(U(scopes[i]), scopeBox);
        rb->setObjectName(QStringLiteral("rbScope%1").arg(i));
        // The ids 0 to 2 become PrintScope in done() and go to RowsForScope, so their order
        // carries meaning.
        rgPrnmode->addButton(rb, i);
        scopeLayout->addWidget(rb);
    }
    scopeLayout->addWidget(new QLabel(U("* 부분 표시된 자료 :"), scopeBox));
    scopeLayout->addWidget(
        new QLabel(U("Ctrl 키 또는 Shift 키를 누른 상태에서\r\n마우스로 선택\r\n(노란색으로 표시됨)"), scopeBox));
    root->addWidget(scopeBox);

    auto *bottom = new QHBoxLayout;
    sbPrncfg = button(QStringLiteral("sbPrncfg"), U("프린트 환경 설정"));
    connect(sbPrncfg, &QToolButton::clicked, this, [this] {
        if (RunPrintSettingsDialog)
            RunPrintSettingsDialog();
    });
    bcmdClose = new QPushButton(U("닫 기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    connect(bcmdClose, &QPushButton::clicked, this, [this] { bcmdCloseClick(); });
    bottom->addWidget(sbPrncfg);
    bottom->addStretch();
    bottom->addWidget(bcmdClose);
    root->addLayout(bottom);
    rgPrnmode->button(0)->setChecked(true);
    RefreshTitleCaptions();
}

// The first three mode buttons show the stored titles themselves, so this has to run again after
// each rename.
void TfrmPrnmode::RefreshTitleCaptions()
{
    sbPrnDetail_1->setText(titles_.titles[10]);
    sbPrnDetail_3->setText(titles_.titles[0]);
    sbPrnPhone->setText(titles_.titles[1]);
}

void TfrmPrnmode::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. It must not throw away the scope already picked.
    if (!event->spontaneous()) {
        // FormShow: every showing starts with all rows.
        rgPrnmode->button(0)->setChecked(true);
        RefreshTitleCaptions();
    }
    QDialog::showEvent(event);
}

// checkedId() is -1 when no button is checked; the lower bound turns that into 0, the scope of all
// rows.
void TfrmPrnmode::done(int r)
{
    // FormClose: the scope is read however the dialog ends.
    PrintScope = std::max(rgPrnmode->checkedId(), 0);
    QDialog::done(r);
}

void TfrmPrnmode::sbPrnDetail_3Click(int tag)
{
    PrintMode = tag;
    accept();
}

// When the label dialog is cancelled or no handler is set, the chooser stays open and PrintMode is
// left alone.
void TfrmPrnmode::SpeedButton6Click()
{
    // The sender-label dialog opens over the chooser; the chooser keeps its scope choice.
    const bool print = RunSenderLabelDialog ? RunSenderLabelDialog() : false;
    if (print) {
        PrintMode = 5;
        accept();
    }
}

// The new title is saved at once, so it remains even if the chooser is then closed without
// printing. A nullopt answer changes nothing.
void TfrmPrnmode::sbConfig1Click(int tag)
{
    if (!AskTitle)
        return;
    const std::optional<QString> text = AskTitle(titles_.titles[size_t(tag)]);
    if (!text)
        return;
    // The built-in input already stops at 40 characters; the cut here also covers a replaced
    // AskTitle.
    titles_.titles[size_t(tag)] = text->left(40);
    SavePrintTitles(titles_);
    RefreshTitleCaptions();
}

// Sets the mode to 255, which makes PrintContactList return before it collects rows.
void TfrmPrnmode::bcmdCloseClick()
{
    PrintMode = kPrintModeCancelled;
    reject();
}

TfrmPrnmode_mylabel::TfrmPrnmode_mylabel(const UserSettings &user, QWidget *parent) : QDialog(parent), user_(user)
{
    setObjectName(QStringLiteral("frmPrnmode_mylabel"));
    setWindowTitle(U("보내는 사람의 우편 라벨 출력"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    root->addLayout(grid);
    // Adds one caption and edit row. The pointer is taken by reference so that the new edit is
    // stored in the member passed in; an empty caption leaves the label column blank.
    auto field = [&](int row, const char *caption, QLineEdit *&edit, int max) {
        grid->addWidget(new QLabel(U(caption), this), row, 0);
        edit = new QLineEdit(this);
        edit->setMaxLength(max);
        grid->addWidget(edit, row, 1);
        // Enter moves on to the next field.
        InstallEnterMovesFocus(this, {edit});
    };
    field(0, "우편번호", edZipcode, 7);
    field(1, "주   소", edAddr1, 50);
    field(2, "", edAddr2, 50);
    field(3, "소   속", edSosok, 30);
    field(4, "이   름", edName, 20);
    field(5, "", edJonching, 6);
    auto *size = new QGroupBox(U("라벨 크기"), this);
    auto *sizeLayout = new QHBoxLayout(size);
    rbSmall = new QRadioButton(U("소(小) 봉투"), size);
    rbLarge = new QRadioButton(U("대(大) 봉투"), size);
    sizeLayout->addWidget(rbSmall);
    sizeLayout->addWidget(rbLarge);
    root->addWidget(size);
    auto *count = new QHBoxLayout;
    count->addWidget(new QLabel(U("라벨갯수"), this));
    seNum = new QSpinBox(this);
    // Must precede setValue in FormShow: a spin box clamps to its range, and with Qt's default
    // maximum of 99 a saved count of 150 would turn into 99.
    seNum->setRange(0, 999);
    count->addWidget(seNum);
    count->addWidget(new QLabel(U("개"), this));
    count->addWidget(new QLabel(U("프린트할 라벨의 갯수를 지정 합니다."), this));
    root->addLayout(count);
    auto *buttons = new QHBoxLayout;
    bcmdPrint = new QPushButton(U("프린트"), this);
    bcmdCancel = new QPushButton(U("취소"), this);
    // Push buttons in a dialog are auto-default, so Enter in a field could press one instead of
    // just moving the focus.
    bcmdPrint->setAutoDefault(false);
    bcmdCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(bcmdPrint);
    buttons->addWidget(bcmdCancel);
    root->addLayout(buttons);
    connect(bcmdPrint, &QPushButton::clicked, this, [this] { bcmdPrintClick(); });
    connect(bcmdCancel, &QPushButton::clicked, this, [this] { bcmdCancelClick(); });
    // Has to come last, because it writes into the widgets created above.
    FormShow();
}

// Fills the fields from the saved label. Mode 1 selects the large envelope and every other value
// the small one.
void TfrmPrnmode_mylabel::FormShow()
{
    SenderLabel s;
    LoadSenderLabel(s, user_);
    edAddr1->setText(s.addr1);
    edAddr2->setText(s.addr2);
    edSosok->setText(s.sosok);
    edName->setText(s.name);
    edJonching->setText(s.jonching);
    edZipcode->setText(s.zipcode);
    (s.mode == 1 ? rbLarge : rbSmall)->setChecked(true);
    seNum->setValue(s.copies);
    Flag = 0;
}

// Saves before closing because the report is later built from the saved label, not from these
// widgets. Flag 1 is what the caller reads as "print".
void TfrmPrnmode_mylabel::bcmdPrintClick()
{
    SenderLabel s;
    s.addr1 = edAddr1->text();
    s.addr2 = edAddr2->text();
    s.sosok = edSosok->text();
    s.name = edName->text();
    s.jonching = edJonching->text();
    s.zipcode = edZipcode->text();
    s.mode = rbLarge->isChecked() ? 1 : 0;
    s.copies = seNum->value();
    SaveSenderLabel(s);
    Flag = 1;
    accept();
}

void TfrmPrnmode_mylabel::bcmdCancelClick()
{
    Flag = 0;
    reject();
}

// The context is taken by value: the chooser renames titles in this local copy, and the same copy
// then goes to the report.
void PrintContactList(QWidget *parent, const ContactPrintSource &source, PrintContext context)
{
    TfrmPrnmode chooser(context.titles, parent);
    const UserSettings user = context.user;
    // Capturing the chooser by reference is fine here, as the handler runs only inside
    // chooser.exec() below.
    chooser.RunSenderLabelDialog = [&chooser, user] {
        TfrmPrnmode_mylabel dialog(user, &chooser);
        dialog.exec();
        return dialog.Flag == 1;
    };
    chooser.exec();
    if (chooser.PrintMode == kPrintModeCancelled)
        return;
    const ContactRows rows = RowsForScope(source, chooser.PrintScope);
    std::unique_ptr<ModeReport> r = MakeModeReport(chooser.PrintMode, rows, context, !source.listed.empty());
    // No report, as for mode 4 with an empty list, ends the print without a preview.
    if (r)
        r->Report().Preview(parent);
}

/*
 * Converts the rights string SHARE to and from six check boxes and edits one user row in a dialog.
 * The constructor copies the dataset's current row into the boxes, and FormShow() adds the rights
 * and the special treatment of "admin". Nothing typed reaches the dataset until bcmdSaveClick()
 * has checked it, written the fields and posted the row. ShareText carries the whole rights string
 * from FormShow() to the save, so FormShow() must have run before a save.
 */
#include "core/users/Unuseredit.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/ui/Unmessage.h"
#include "core/users/Unlogintoken.h"
#include "core/users/Unpassword.h"
#include "core/ui/Unenterfocus.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Compared with CP949 lengths, where a Hangul syllable takes two bytes and an ASCII letter one:
// two syllables reach the minimum, three letters do not.
constexpr int kMinBytes = 4;

QString Flag(bool on)
{
    return on ? QStringLiteral("T") : QStringLiteral("F");
}

// Cuts at the end only. Trimming the front as well would shift the rights: "    1" holds position
// 4, but "1" would hold position 0.
QString RemoveTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

// The index here is the index in ShareBoxes, so entry 2, position 13, belongs to the cash book
// box. FormShow() and ShareBoxesShown() list their boxes in this same order.
const std::array<int, 6> &SharePositions()
{
    static const std::array<int, 6> kPositions = {kShareDaily,     kShareListReport, kShareCash,
                                                  kShareCtiReport, kShareDailydoc,   kShareDailydocMydata};
    return kPositions;
}

QString FormatShareText(const QString &share)
{
    return share.leftJustified(kShareLength, QLatin1Char(' '), true);
}

ShareBoxes DecodeShare(const QString &share)
{
    // Padding first makes each position valid to read, even for an empty SHARE. That one shows six
    // unticked boxes, because a blank matches neither "1" nor the "0" wanted at position 17.
    const QString text = FormatShareText(share);
    ShareBoxes boxes{};
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int pos = SharePositions()[i];
        const QChar ticked = pos == kShareDailydocMydata ? QLatin1Char('0') : QLatin1Char('1');
        boxes[i] = text.at(pos) == ticked;
    }
    return boxes;
}

QString EncodeShare(const QString &shareText, const ShareBoxes &boxes)
{
    // Starts from the existing text so that positions without a box keep their characters. An
    // empty SHARE with only the schedule box ticked becomes "1" at 4, "0" at 9, 13, 15 and 16, and
    // "1" at 17. Position 17 is written each time, so removing blanks leaves at least 18
    // characters.
    QString text = FormatShareText(shareText);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int pos = SharePositions()[i];
        const bool one = pos == kShareDailydocMydata ? !boxes[i] : boxes[i];
        text[pos] = one ? QLatin1Char('1') : QLatin1Char('0');
    }
    return RemoveTrailingBlanks(text);
}

QString NewUserShare()
{
    QString share(20, QLatin1Char('0'));
    // The "1" at position 17 leaves the "only own work log" box unticked, so a new user sees all
    // work logs.
    for (const int pos : {4, 9, 13, 15, 16, 17})
        share[pos] = QLatin1Char('1');
    return share;
}

// ---------------------------------------------------------------------------------------

TfrmUserEdit::TfrmUserEdit(SqlDataSet *dataSet, QWidget *parent) : QDialog(parent), dataSet_(dataSet)
{
    setObjectName(QStringLiteral("frmUserEdit"));
    setWindowTitle(QString::fromUtf8("사용자 편집"));

    pcMain = new QTabWidget(this);
    tsUser = new QWidget;
    tsShare = new QWidget;
    pcMain->addTab(tsUser, QString::fromUtf8("기본정보"));
    pcMain->addTab(tsShare, QString::fromUtf8("공유범위"));

    auto *enterMoves = new TEnterMovesFocus(this); // Enter moves to the next control
    auto edit = [this, enterMoves](const char *name) {
        auto *e = new QLineEdit(tsUser);
        e->setObjectName(QLatin1String(name));
        enterMoves->Watch(e);
        return e;
    };
    dbeId = edit("dbeId");
    dbeId->setMaxLength(8);
    dbePwd = edit("dbePwd");
    dbePwd->setMaxLength(16);
    // The stored value is a hash; the box only ever takes a new password.
    dbePwd->setEchoMode(QLineEdit::Password);
    dbeName = edit("dbeName");
    DBEdit4 = edit("DBEdit4");
    DBEdit5 = edit("DBEdit5");
    DBEdit6 = edit("DBEdit6");
    dbeKphone = edit("dbeKphone");

    dbcbDuty = new QCheckBox(QString::fromUtf8("관리자 권한 (프로그램의 모든 기능을 사용가능)"), tsUser);
    dbcbDuty->setObjectName(QStringLiteral("dbcbDuty"));
    auto *labDuty = new QLabel(QString::fromUtf8("(사용자관리, 외부파일 읽기/저장, 자료백업/복구등)"), tsUser);
    dbcbDelete = new QCheckBox(QString::fromUtf8("자료 삭제 가능  ( 고객리스트, 상담, 입/출금 )"), tsUser);
    dbcbDelete->setObjectName(QStringLiteral("dbcbDelete"));
    dbcbWrite = new QCheckBox(QString::fromUtf8("추가/ 편집 가능 ( 반대일 경우 읽기만 가능 )"), tsUser);
    dbcbWrite->setObjectName(QStringLiteral("dbcbWrite"));
    // Hidden, but still in use: it carries WRITEOK from the row to the save.
    dbcbWrite->setVisible(false);

    auto *form = new QFormLayout;
    form->addRow(QString::fromUtf8("아이디"), dbeId);
    form->addRow(QString::fromUtf8("비밀번호"), dbePwd);
    form->addRow(QString::fromUtf8("이름"), dbeName);
    form->addRow(QString::fromUtf8("휴대폰"), DBEdit4);
    form->addRow(QString::fromUtf8("전화번호"), DBEdit5);
    form->addRow(QString::fromUtf8("소속"), DBEdit6);
    form->addRow(QString::fromUtf8("내선(키폰)"), dbeKphone);
    auto *userLayout = new QVBoxLayout(tsUser);
    userLayout->addLayout(form);
    userLayout->addWidget(dbcbDuty);
    userLayout->addWidget(labDuty);
    userLayout->addWidget(dbcbDelete);
    userLayout->addWidget(dbcbWrite);
    userLayout->addStretch();

    auto box = [this](const char *name, const char *caption) {
        auto *b = new QCheckBox(QString::fromUtf8(caption), tsShare);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    cbDaily = box("cbDaily", "일정관리");
    cbListReport = box("cbListReport", "등록 고객 통계 보기");
    cbCash = box("cbCash", "입/출금 리스트");
    cbCtiReport = box("cbCtiReport", "통화/상담관리 통계 보기");
    cbDailydoc = box("cbDailydoc", "업무일지 보기");
    cbDailydoc_mydata = box("cbDailydoc_mydata", "본인 업무일지만 보기");
    auto *shareLayout = new QVBoxLayout(tsShare);
    shareLayout->addWidget(new QLabel(QString::fromUtf8("네트워크로 자료를 공유 할 경우 공유 할 메뉴를 선택해 주세요 !"), tsShare));
    for (QCheckBox *b : {cbDaily, cbListReport, cbCash, cbCtiReport, cbDailydoc, cbDailydoc_mydata})
        shareLayout->addWidget(b);
    shareLayout->addStretch();

    bcmdSave = new QPushButton(QString::fromUtf8("저장"), this);
    bcmdSave->setObjectName(QStringLiteral("bcmdSave"));
    bcmdClose = new QPushButton(QString::fromUtf8("닫기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    // Enter moves the focus in this dialog, so neither button may react to it as a default button.
    for (QPushButton *b : {bcmdSave, bcmdClose}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bcmdSave);
    buttons->addWidget(bcmdClose);
    auto *main = new QVBoxLayout(this);
    main->addWidget(pcMain);
    main->addLayout(buttons);

    // The boxes and edits show the row as it stands, like data-aware controls.
    dbeId->setText(dataSet_->AsString(QStringLiteral("USERID")));
    dbeName->setText(dataSet_->AsString(QStringLiteral("NAME")));
    DBEdit4->setText(dataSet_->AsString(QStringLiteral("HPHONE")));
    DBEdit5->setText(dataSet_->AsString(QStringLiteral("TEL1")));
    DBEdit6->setText(dataSet_->AsString(QStringLiteral("BRANCH")));
    dbeKphone->setText(dataSet_->AsString(QStringLiteral("KPHONE")));
    // Anything but "T", an empty value included, shows as unticked and is saved as "F".
    dbcbDuty->setChecked(dataSet_->AsString(QStringLiteral("DUTY")) == QLatin1String("T"));
    dbcbDelete->setChecked(dataSet_->AsString(QStringLiteral("DELETEOK")) == QLatin1String("T"));
    dbcbWrite->setChecked(dataSet_->AsString(QStringLiteral("WRITEOK")) == QLatin1String("T"));

    // Connected after the boxes are filled, so loading a row does not run dbcbDutyClick(). A row
    // with DUTY "T" and DELETEOK "F" first shows just that.
    connect(dbcbDuty, &QCheckBox::toggled, this, &TfrmUserEdit::dbcbDutyClick);
    connect(bcmdSave, &QPushButton::clicked, this, &TfrmUserEdit::bcmdSaveClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmUserEdit::bcmdCloseClick);
    connect(dataSet_, &SqlDataSet::StateChanged, this, &TfrmUserEdit::dsUserStateChange);
    // The dataset entered its state before the signal was connected, so the buttons are set once
    // by hand.
    dsUserStateChange();
}

TfrmUserEdit::~TfrmUserEdit() = default;

void TfrmUserEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmUserEdit::FormShow()
{
    const SqlDataSet::State state = dataSet_->GetState();
    if (state == SqlDataSet::State::Edit)
        dbeId->setReadOnly(true);
    // The "admin" row cannot lose its administrator flag: the box is ticked and locked, and a
    // disabled box still reports its tick to the save.
    if (state != SqlDataSet::State::Insert && dbeId->text() == QLatin1String("admin")) {
        dbcbDuty->setChecked(true);
        dbcbDuty->setEnabled(false);
        // Set here as well because toggled() fires only on a change: with the administrator box
        // already ticked, dbcbDutyClick() would not run.
        dbcbWrite->setChecked(true);
        dbcbDelete->setChecked(true);
    }
    ShareText = FormatShareText(dataSet_->AsString(QStringLiteral("SHARE")));
    const ShareBoxes boxes = DecodeShare(ShareText);
    QCheckBox *const order[] = {cbDaily, cbListReport, cbCash, cbCtiReport, cbDailydoc, cbDailydoc_mydata};
    for (size_t i = 0; i < boxes.size(); ++i)
        order[i]->setChecked(boxes[i]);
}

ShareBoxes TfrmUserEdit::ShareBoxesShown() const
{
    // EncodeShare() pairs these by index alone. Swapping two entries would still compile but store
    // a right at the wrong position.
    return {cbDaily->isChecked(),     cbListReport->isChecked(), cbCash->isChecked(),
            cbCtiReport->isChecked(), cbDailydoc->isChecked(),   cbDailydoc_mydata->isChecked()};
}

void TfrmUserEdit::dsUserStateChange()
{
    const SqlDataSet::State state = dataSet_->GetState();
    const bool editing = state == SqlDataSet::State::Edit || state == SqlDataSet::State::Insert;
    // Exactly one of the two buttons is enabled at a time. While a row is being edited, the way
    // out without saving is Escape or the window frame.
    bcmdSave->setEnabled(editing);
    bcmdClose->setEnabled(!editing);
}

void TfrmUserEdit::dbcbDutyClick()
{
    // Only ticking has an effect; unticking leaves the other two boxes as they are.
    if (!dbcbDuty->isChecked())
        return;
    dbcbWrite->setChecked(true);
    dbcbDelete->setChecked(true);
}

bool TfrmUserEdit::bcmdSaveClick()
{
    // The checks come before any field is written. Each failure returns false with the editor
    // still open, so the input can be corrected.
    if (Cp949Length(dbeId->text()) < kMinBytes) {
        ShowMessage(QString::fromUtf8("사용자 아이디는 4자리 이상, 반드시 입력되어야 합니다."), this);
        return false;
    }
    if (Cp949Length(dbeName->text()) < kMinBytes) {
        ShowMessage(QString::fromUtf8("사용자 이름을 입력해 주세요. (한글3자리 이상)"), this);
        return false;
    }
    // A new user needs a password; for an existing one an empty box keeps the stored hash.
    const QString password = dbePwd->text();
    // Taken before Post(), because the decision about login tokens after it needs the state the
    // row had before saving.
    const bool inserting = dataSet_->GetState() == SqlDataSet::State::Insert;
    if ((inserting || !password.isEmpty()) && Cp949Length(password) < kMinBytes) {
        ShowMessage(QString::fromUtf8("비밀번호는 4자리 이상, 반드시 입력되어야 합니다."), this);
        return false;
    }
    if (!dataSet_->Edit())
        return false;
    dataSet_->SetValue(QStringLiteral("USERID"), dbeId->text());
    if (!password.isEmpty())
        dataSet_->SetValue(QStringLiteral("USERPWD"), HashPassword(password));
    dataSet_->SetValue(QStringLiteral("NAME"), dbeName->text());
    dataSet_->SetValue(QStringLiteral("HPHONE"), DBEdit4->text());
    dataSet_->SetValue(QStringLiteral("TEL1"), DBEdit5->text());
    dataSet_->SetValue(QStringLiteral("BRANCH"), DBEdit6->text());
    dataSet_->SetValue(QStringLiteral("KPHONE"), dbeKphone->text());
    dataSet_->SetValue(QStringLiteral("DUTY"), Flag(dbcbDuty->isChecked()));
    dataSet_->SetValue(QStringLiteral("DELETEOK"), Flag(dbcbDelete->isChecked()));
    dataSet_->SetValue(QStringLiteral("WRITEOK"), Flag(dbcbWrite->isChecked()));

    const ShareBoxes boxes = ShareBoxesShown();
    const QString share = EncodeShare(ShareText, boxes);
    // Keeps the working copy equal to what was written, so another save after a failed Post()
    // starts from the same rights.
    ShareText = FormatShareText(share);
    dataSet_->SetValue(QStringLiteral("SHARE"), share);

    // A failed post returns before the tokens are revoked, so stored logins end only once the new
    // password is in the row.
    if (!dataSet_->Post()) {
        if (!dataSet_->LastErrorSilent())
            ShowMessage(dataSet_->LastError(), this);
        return false;
    }
    // A new password ends the user's stored logins on every PC.
    if (!password.isEmpty() && !inserting)
        RevokeLoginTokens(dataSet_->Value(QStringLiteral("OID")).toString());
    // accept() does not pass through reject(), so the Cancel() there is not run after a successful
    // save.
    accept();
    return true;
}

void TfrmUserEdit::bcmdCloseClick()
{
    reject();
}

void TfrmUserEdit::reject()
{
    // Leaving by the window frame (or Escape) discards a row still being typed.
    dataSet_->Cancel();
    QDialog::reject();
}

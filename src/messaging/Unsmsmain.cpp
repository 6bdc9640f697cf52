/*
 * Runs the window that writes text messages, sends them to a list of recipients, searches past
 * results and edits automatic replies and settings. Server work runs on worker threads with copies
 * of the settings, and the results come back to the window's thread. sbSendClick ties most of the
 * state together: it numbers the chosen recipients, follows the worker through a locked BatchWatch
 * and maps the outcome back to recipients_. Unsent texts are kept by KeepDraft and offered again
 * by OfferDrafts. The page builders must run before any settings are filled in, because filling
 * writes into their controls.
 */
#include "messaging/Unsmsmain.h"

#include "messaging/Unsmsdialogs.h"
#include "messaging/Unsmsdraft.h"
#include "messaging/Unsmssettings.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/data/Unrecordoid.h"
#include "core/date/Undate.h"
#include "core/settings/Unpathfunction.h"
#include "core/shell/Unhandoff.h"
#include "core/text/Uncodec.h"
#include "core/text/Unnetworktext.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"
#include "core/ui/Ungridlook.h"
#include "core/platform/WorkerThreads.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QEventLoop>
#include <QMutex>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QUuid>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace {
// Stands in the text where the recipient's name is to go. The button that inserts it refuses to do
// so while the text already holds one.
const QString kNameMark = QString::fromUtf8("{받는분}");
// Used in two units: LimitMemo counts characters with it, while CounterColour compares it with
// CP949 bytes. A Hangul syllable is two bytes there, so 600 of them fit the memo and still show as
// 1200/1000 in red.
constexpr int kMemoMax = 1000;

QString CentreLine()
{
    return U("자세한 사항은 가까운 영업점 또는 Kestrelon 고객센터(1588-0000)로 문의해 주세요.");
}

// Without auto-default a button that ends up in a dialog does not react to Enter pressed in an
// input field. The object name matters beyond looks: SetSending finds sbPicture, sbPictureClear,
// sbClear and sbDel by it, so a name changed here has to change there too.
QPushButton *Button(const QString &caption, QWidget *parent, const char *name = nullptr)
{
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    if (name)
        b->setObjectName(QLatin1String(name));
    return b;
}

// The text without leading and trailing blanks and control characters.
QString TrimControls(const QString &text)
{
    // b and e bound a half-open range that shrinks from both ends. For a line feed, a blank, "hi"
    // and a tab the size is 5, b stops at 2 and e at 4, so mid(2, 2) gives "hi". A text of blanks
    // alone ends with b equal to e and gives an empty string.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    return text.mid(b, e - b);
}

bool IsPictureName(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))
           || lower.endsWith(QLatin1String(".gif"));
}

bool IsJpegName(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
}

QString SystemFile(const QString &name)
{
    return GetExeRelativePath(QStringLiteral("System\\") + name);
}

// A file that cannot be decoded leaves the label empty instead of showing the former picture.
// Otherwise the picture is fitted inside the label with its proportions kept: in a 120 by 90 label
// a 900 by 900 picture becomes 90 by 90. The box is taken as at least 40 by 40.
void ShowScaled(QLabel *view, const QString &path)
{
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        view->clear();
        return;
    }
    view->setPixmap(pixmap.scaled(view->size().expandedTo(QSize(40, 40)), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CounterColour(QLabel *label, int bytes, const QColor &upTo90, const QColor &upTo1000)
{
    // Both limits are inclusive: exactly kMemoMax bytes still has the second colour, and one byte
    // more turns red. The text always shows the count against kMemoMax, even while the message is
    // short enough for the first colour.
    const QColor c = bytes <= kSmsTextBytes ? upTo90 : bytes <= kMemoMax ? upTo1000 : QColor(Qt::red);
    label->setStyleSheet(QStringLiteral("color: %1").arg(c.name()));
    label->setText(QStringLiteral("%1/%2").arg(bytes).arg(kMemoMax));
}

// Keeps a plain-text memo at its maximum number of characters.
void LimitMemo(QPlainTextEdit *memo, int max)
{
    // Works after the fact: the over-long text is already in the memo when the slot runs, and is
    // cut back to its first max characters. Call this before connecting a counter to the same
    // signal, as both users here do; slots run in the order of connection, so the counter then
    // measures the text already cut.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, max] {
        const QString text = memo->toPlainText();
        if (text.size() <= max)
            return;
        // Replacing the text would emit textChanged again from inside its own slot. The blocker
        // stops that, and the slots connected later still run for the change that started this
        // one.
        const QSignalBlocker block(memo);
        memo->setPlainText(text.left(max));
        // setPlainText puts the cursor at the start, so without this line the next typed character
        // would land in front of the text.
        memo->moveCursor(QTextCursor::End);
    });
}

QString MmsSampleFolder()
{
    return GetExeRelativePath(QStringLiteral(".\\MmsSample"));
}

// A sample page's row of its delete button and "닫기".
QHBoxLayout *DeleteCloseRow(QWidget *page, const QString &deleteCaption, const char *deleteName, QPushButton **del,
                            QPushButton **close)
{
    auto *row = new QHBoxLayout;
    *del = Button(deleteCaption, page, deleteName);
    *close = Button(U("닫기"), page);
    row->addWidget(*del);
    row->addStretch();
    row->addWidget(*close);
    return row;
}

// An empty box gives 0, because toInt returns 0 for text that is not a number. RefillDays relies
// on that and raises the 0 to 1 where a month or day is needed.
int TwoDigits(const QComboBox *combo)
{
    return combo->currentText().toInt();
}

// Runs work on a thread of its own and hands its result to done on the context's thread;
// nothing is handed over when the context is gone by then.
template<class Result>
void RunOffGui(QObject *context, std::function<Result()> work, std::function<void(const Result &)> done)
{
    // The result is shared by the two lambdas, so it outlives whichever of them goes first. The
    // worker writes it before the thread reports finished, and done reads it only after that, so
    // the two do not touch it at the same time and no lock is needed.
    auto result = std::make_shared<Result>();
    QThread *thread = QThread::create([work = std::move(work), result] { *result = work(); });
    // Naming the context as receiver does two things: done runs in the context's thread, and Qt
    // drops the connection when the context is destroyed, so a closed window is not called. The
    // thread object is deleted by the second connection in either case.
    QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] { done(*result); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    platform::TrackWorker(thread);
    thread->start();
}

// The drafts that a window of this run wrote and still holds: offered only once it is gone.
QSet<QString> &DraftsHeld()
{
    // KeepDraft and OfferDrafts add an id when a window takes hold of a draft; ForgetDraft and the
    // destructor take it out. One set serves all windows of the process, which is how one window
    // knows not to offer what another is still writing.
    static QSet<QString> ids;
    return ids;
}

QString LoginUser()
{
    return Dm ? Dm->UserSettings.user_id : QString();
}

QString BrokenDraftsText(const QString &aside)
{
    return U("보관한 메시지 파일을 읽을 수 없어 다른 이름으로 옮겨 두었습니다.\n%1").arg(QDir::toNativeSeparators(aside));
}

// The login is compared without regard to case, so a draft kept by "Kim" is offered to "kim". With
// no login known the user is empty and matches only drafts that were kept with an empty one.
bool OfferedTo(const SmsDraft &d, const QString &user)
{
    return !DraftsHeld().contains(d.id) && d.user.compare(user, Qt::CaseInsensitive) == 0;
}
} // namespace

TfrmSmsMain::TfrmSmsMain(QWidget *owner, bool embedded) : QWidget(owner, embedded ? Qt::Widget : Qt::Window)
{
    setObjectName(QStringLiteral("frmSmsMain"));
    setWindowTitle(U("휴대폰 문자 메시지 보내기"));
    // Closing deletes the window, and that can happen while one of its functions waits in an event
    // loop. Code that waits therefore holds a QPointer and looks at it before touching members
    // again.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    pcSms = new QTabWidget(this);
    pcSms->setObjectName(QStringLiteral("pcSms"));
    layout->addWidget(pcSms);
    tsSms = new QWidget(pcSms);
    tsResult = new QWidget(pcSms);
    tsCallback = new QWidget(pcSms);
    tsConfig = new QWidget(pcSms);
    tsLog = new QWidget(pcSms);
    pcSms->addTab(tsSms, U("(문자)서비스"));
    pcSms->addTab(tsResult, U("전송결과"));
    pcSms->addTab(tsCallback, U("자동회신 서비스"));
    pcSms->addTab(tsConfig, U("환경설정"));
    pcSms->addTab(tsLog, U("결과"));
    BuildCompose();
    BuildResults();
    BuildCallback();
    BuildConfig();
    BuildLog();

    // The settings have to be loaded before FillCallbackPage and the lines below copy them into
    // the controls. Without Dm the window still opens, with the controls at their built state.
    if (Dm) {
        LoadSmsSettings(Dm->SmsSettings);
        LoadMessagingAccount(Dm->MessagingAccount);
    }
    FillCallbackPage();
    PresetReservation();
    RemovePicture();
    LoadPictureSamples();
    pcSample->setCurrentIndex(0);

    // The terms; a missing file is an empty notice.
    QFile license(SystemFile(QStringLiteral("sms_license.txt")));
    // Reads at most 1 MiB and converts it from CP949; whatever follows in a longer file is not
    // shown.
    if (license.open(QIODevice::ReadOnly))
        mmYackjung->setPlainText(FromCp949(license.read(1 << 20)));
    if (Dm) {
        const SmsSettings &s = Dm->SmsSettings;
        const MessagingAccount &a = Dm->MessagingAccount;
        cbSms_agree->setChecked(s.SMS_AGREE != 0);
        // The price is shown without decimals and padded to four places, so 20 appears as two
        // blanks and "20".
        labSms->setText(U("SMS: %1원").arg(QString::asprintf("%4.0f", double(a.price[0]))));
        labLms->setText(U("LMS: %1원").arg(QString::asprintf("%4.0f", double(a.price[1]))));
        labMms->setText(U("MMS: %1원").arg(QString::asprintf("%4.0f", double(a.price[2]))));
        labSms_max->setText(QString::number(a.monthly_max[0]));
        labLms_max->setText(QString::number(a.monthly_max[1]));
        labMms_max->setText(QString::number(a.monthly_max[2]));
        QProgressBar *gauges[3] = {cgSms, cgLms, cgMms};
        for (int i = 0; i < 3; ++i)
            gauges[i]->setMaximum(qMax(0, a.monthly_max[i]));
        edRtel1->setText(s.RTEL[0]);
        edRtel2->setText(s.RTEL[1]);
    }
    const QDate today = Now().date();
    cbResult_year->setCurrentText(QString::number(today.year()));
    cbResult_month->setCurrentText(QString::number(today.month()));
    // Connected last on purpose: adding the first tab already changes the current tab, and
    // PageChanged would then run while the pages have no controls yet.
    connect(pcSms, &QTabWidget::currentChanged, this, &TfrmSmsMain::PageChanged);
}

// Letting go of the id makes a draft that is still in the file available to the next window of
// this run. The disconnect is repeated here because a window can be destroyed without passing
// through closeEvent.
TfrmSmsMain::~TfrmSmsMain()
{
    if (!draftId_.isEmpty())
        DraftsHeld().remove(draftId_);
    if (Dm)
        Dm->DisconnectMessageServer();
}

// A clock set from outside replaces the system time for the reservation preset and check, the
// request time of a batch, the day given to the quota count and the time stamped on a draft. New
// time decisions should ask here too, or they would disagree with the rest.
QDateTime TfrmSmsMain::Now() const
{
    return clock ? clock() : QDateTime::currentDateTime();
}

// --- Compose page -----------------------------------------------------------------------

void TfrmSmsMain::BuildCompose()
{
    // Makes the compose page in three columns and connects its controls. The connections come
    // after all the controls exist, so that filling the month, hour and minute boxes does not yet
    // reach RefillDays.
    auto *page = new QHBoxLayout(tsSms);
    // Left: text, symbols, title, picture.
    auto *left = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    auto *titleLabel = Button(U("제목"), tsSms);
    edTitle = new QLineEdit(tsSms);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setMaxLength(50);
    titleRow->addWidget(titleLabel);
    titleRow->addWidget(edTitle);
    left->addLayout(titleRow);
    mmData = new QPlainTextEdit(tsSms);
    mmData->setObjectName(QStringLiteral("mmData"));
    LimitMemo(mmData, kMemoMax);
    left->addWidget(mmData, 1);
    auto *countRow = new QHBoxLayout;
    auto *nameMark = Button(kNameMark, tsSms, "sbName");
    nameMark->setToolTip(U("받는 분의 이름이 이 자리에 들어갑니다."));
    auto *erase = Button(U("지우기"), tsSms, "sbErase");
    labDatacount = new QLabel(tsSms);
    countRow->addWidget(nameMark);
    countRow->addWidget(erase);
    countRow->addStretch();
    countRow->addWidget(labDatacount);
    left->addLayout(countRow);
    auto *symbols = new QGridLayout;
    // The string is split at single blanks, one button for each symbol, so a blank itself cannot
    // be one of them. Twelve buttons make a row: index 13 goes to row 1, column 1.
    const QStringList captions = U("＆ ＊ ※ → ↑ ↓ ↔ ♥ ◑ ◐ ☜ ☞ ♪ ♬ ♡ ★ ☆ ♠ ◆ ◇ 〓 ◎ ▶ ▷ ◀ ◁ ▲ ▼ ● ○ ◈ ⊙ ♂ ♀ 『 』 ℡ ㏘ ∏ ♨ ■ ＼ ☎ ☏ ^ ㈜ ( )")
                                     .split(QLatin1Char(' '));
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = Button(captions[i], tsSms);
        b->setFixedSize(26, 22);
        const QString c = captions[i];
        // A symbol goes to the end of the text wherever the cursor stood, unlike the name mark,
        // which goes in at the cursor. The symbol is captured by value, since the loop variable is
        // gone when the button is pressed.
        connect(b, &QPushButton::clicked, this, [this, c] {
            mmData->moveCursor(QTextCursor::End);
            mmData->insertPlainText(c);
        });
        symbols->addWidget(b, i / 12, i % 12);
    }
    left->addLayout(symbols);
    auto *pictureRow = new QHBoxLayout;
    imgJpg = new QLabel(tsSms);
    imgJpg->setObjectName(QStringLiteral("imgJpg"));
    imgJpg->setFixedSize(120, 90);
    imgJpg->setAlignment(Qt::AlignCenter);
    imgJpg->setStyleSheet(QStringLiteral("background: white"));
    labJpg = new QLabel(tsSms);
    labJpg->setWordWrap(true);
    auto *pick = Button(U("사진"), tsSms, "sbPicture");
    auto *clearPicture = Button(U("X"), tsSms, "sbPictureClear");
    pictureRow->addWidget(imgJpg);
    auto *pictureButtons = new QVBoxLayout;
    pictureButtons->addWidget(labJpg);
    pictureButtons->addWidget(pick);
    pictureButtons->addWidget(clearPicture);
    pictureRow->addLayout(pictureButtons, 1);
    left->addLayout(pictureRow);
    page->addLayout(left, 3);

    // Middle: recipients, sender, reservation, send.
    auto *mid = new QVBoxLayout;
    auto *telRow = new QHBoxLayout;
    edTel = new QLineEdit(tsSms);
    edTel->setObjectName(QStringLiteral("edTel"));
    edTel->setMaxLength(14);
    sbAdd = Button(U("추가"), tsSms, "sbAdd");
    telRow->addWidget(edTel);
    telRow->addWidget(sbAdd);
    mid->addLayout(telRow);
    lbTels = new QListWidget(tsSms);
    lbTels->setObjectName(QStringLiteral("lbTels"));
    lbTels->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // RecipientLine pads names with blanks to a fixed number of bytes, and the colons line up only
    // in a font whose characters have fixed widths.
    QFont mono = lbTels->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    lbTels->setFont(mono);
    mid->addWidget(lbTels, 1);
    auto *listRow = new QHBoxLayout;
    labTel = new QLabel(QStringLiteral("0"), tsSms);
    auto *clear = Button(QStringLiteral("Clear"), tsSms, "sbClear");
    auto *del = Button(QStringLiteral("Del"), tsSms, "sbDel");
    listRow->addWidget(labTel);
    listRow->addStretch();
    listRow->addWidget(clear);
    listRow->addWidget(del);
    mid->addLayout(listRow);
    mid->addWidget(new QLabel(U("보내는 번호"), tsSms));
    cbSendtel = new QComboBox(tsSms);
    cbSendtel->setEditable(true);
    mid->addWidget(cbSendtel);
    auto *modeRow = new QHBoxLayout;
    rbBalsong = new QRadioButton(U("즉시"), tsSms);
    rbPro = new QRadioButton(U("예약"), tsSms);
    rbBalsong->setChecked(true);
    modeRow->addWidget(rbBalsong);
    modeRow->addWidget(rbPro);
    mid->addLayout(modeRow);
    auto *reserve = new QHBoxLayout;
    cbYear = new QComboBox(tsSms);
    cbMonth = new QComboBox(tsSms);
    cbDay = new QComboBox(tsSms);
    cbSi = new QComboBox(tsSms);
    cbBun = new QComboBox(tsSms);
    // The entries are padded to two digits, so March is "03" and its index is the month less one.
    // TwoDigits reads the text back, while PresetReservation sets months and hours by index; both
    // depend on this order. Minutes go in steps of five.
    for (int m = 1; m <= 12; ++m)
        cbMonth->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    for (int h = 0; h <= 23; ++h)
        cbSi->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    for (int n = 0; n <= 55; n += 5)
        cbBun->addItem(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
    for (QComboBox *c : {cbYear, cbMonth, cbDay, cbSi, cbBun})
        reserve->addWidget(c);
    mid->addLayout(reserve);
    sbSend = Button(U("보내기"), tsSms, "sbSend");
    sbSend->setMinimumHeight(40);
    mid->addWidget(sbSend);
    sbSave = Button(U("데이타 저장"), tsSms, "sbSave");
    mid->addWidget(sbSave);
    page->addLayout(mid, 2);

    // Right: the samples.
    pcSample = new QTabWidget(tsSms);
    auto *textPage = new QWidget(pcSample);
    auto *textLayout = new QVBoxLayout(textPage);
    tcExam = new QTabBar(textPage);
    tcExam->setExpanding(false);
    for (int i = 0; i < 10; ++i)
        tcExam->addTab(QString());
    textLayout->addWidget(tcExam);
    dcgExam = new QListWidget(textPage);
    dcgExam->setObjectName(QStringLiteral("dcgExam"));
    dcgExam->setWordWrap(true);
    textLayout->addWidget(dcgExam, 1);
    QPushButton *delText = nullptr, *closeText = nullptr;
    textLayout->addLayout(DeleteCloseRow(textPage, QStringLiteral("x"), "sbExamDelete", &delText, &closeText));
    pcSample->addTab(textPage, U("문자"));
    auto *picturePage = new QWidget(pcSample);
    auto *pictureLayout = new QVBoxLayout(picturePage);
    dcgMmsexam = new QListWidget(picturePage);
    dcgMmsexam->setObjectName(QStringLiteral("dcgMmsexam"));
    dcgMmsexam->setViewMode(QListView::IconMode);
    dcgMmsexam->setIconSize(QSize(120, 90));
    dcgMmsexam->setResizeMode(QListView::Adjust);
    pictureLayout->addWidget(dcgMmsexam, 1);
    QPushButton *delPicture = nullptr, *closePicture = nullptr;
    pictureLayout->addLayout(DeleteCloseRow(picturePage, U("삭제"), "sbMmsDelete", &delPicture, &closePicture));
    pcSample->addTab(picturePage, U("사진"));
    page->addWidget(pcSample, 3);

    connect(mmData, &QPlainTextEdit::textChanged, this, &TfrmSmsMain::UpdateCounter);
    // The text is searched for the mark before another is inserted. The check is made on this
    // button only, so a mark pasted or typed by hand is not counted here.
    connect(nameMark, &QPushButton::clicked, this, [this] {
        if (mmData->toPlainText().contains(kNameMark)) {
            ShowMessage(U("이름 자동입력 부분은 1회만 사용이 가능합니다"), this);
            return;
        }
        mmData->insertPlainText(kNameMark);
    });
    // The button with the title caption works as a second erase button: either one empties the
    // text and the title together, and leaves the recipients and the picture alone.
    for (QPushButton *b : {erase, titleLabel})
        connect(b, &QPushButton::clicked, this, [this] {
            mmData->clear();
            edTitle->clear();
        });
    connect(sbAdd, &QPushButton::clicked, this, &TfrmSmsMain::AddClick);
    connect(edTel, &QLineEdit::returnPressed, this, &TfrmSmsMain::AddClick);
    connect(clear, &QPushButton::clicked, this, [this] {
        recipients_.clear();
        DrawRecipients();
    });
    // Rows of the list are indexes into recipients_. They are removed from the highest down, since
    // each removal moves the later entries up: with rows 1 and 3 chosen, removing 1 first would
    // make 3 point at what had been row 4.
    connect(del, &QPushButton::clicked, this, [this] {
        QList<int> rows;
        for (const QListWidgetItem *item : lbTels->selectedItems())
            rows << lbTels->row(item);
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int r : rows)
            recipients_.removeAt(r);
        DrawRecipients();
    });
    connect(pick, &QPushButton::clicked, this, &TfrmSmsMain::ChoosePicture);
    connect(clearPicture, &QPushButton::clicked, this, &TfrmSmsMain::RemovePicture);
    connect(cbYear, &QComboBox::currentIndexChanged, this, &TfrmSmsMain::RefillDays);
    connect(cbMonth, &QComboBox::currentIndexChanged, this, &TfrmSmsMain::RefillDays);
    connect(sbSend, &QPushButton::clicked, this, &TfrmSmsMain::sbSendClick);
    connect(sbSave, &QPushButton::clicked, this, &TfrmSmsMain::SaveSample);
    connect(tcExam, &QTabBar::currentChanged, this, &TfrmSmsMain::OpenTextSamples);
    // The wanted tab is taken and cleared in one step, so one return of the connection causes one
    // read; if that read fails too, OpenTextSamples sets it again. The tab bar is silenced and the
    // read called by hand, because setCurrentIndex gives no signal when the tab is already
    // current, and would cause a second read when it is not.
    if (Dm) {
        connect(Dm, &TDm::ConnectionRestored, this, [this] {
            if (const std::optional<int> tab = std::exchange(samplesAgain_, std::nullopt)) {
                const QSignalBlocker still(tcExam);
                tcExam->setCurrentIndex(*tab);
                OpenTextSamples();
            }
        });
    }
    connect(dcgExam, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { TakeTextSample(dcgExam->row(item)); });
    connect(delText, &QPushButton::clicked, this, [this] { DeleteTextSample(dcgExam->currentRow()); });
    connect(dcgMmsexam, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { TakePictureSample(dcgMmsexam->row(item)); });
    connect(delPicture, &QPushButton::clicked, this, [this] { DeletePictureSample(dcgMmsexam->currentRow()); });
    connect(closeText, &QPushButton::clicked, this, &QWidget::close);
    connect(closePicture, &QPushButton::clicked, this, &QWidget::close);
    UpdateCounter();
}

// Makes the list line and also the key under which maybeQueued_ and the kept drafts remember a
// recipient. A name of 6 bytes gets two blanks before the colon, an empty one is replaced by a
// fixed word. Changing this format would leave the marks in existing draft files without a match,
// and those recipients would be sent to again without a question.
QString TfrmSmsMain::RecipientLine(const SmsRecipient &r)
{
    const QString name = CutToBytes(r.name, 8).trimmed();
    if (name.isEmpty())
        return U("수신자:%1").arg(r.number);
    return name + QString(8 - Cp949Length(name), QLatin1Char(' ')) + QLatin1Char(':') + r.number;
}

// Takes a number of 10 to 14 digits that begins with 01 or 07 and returns false for others without
// saying so; a number beginning with 02 is refused whatever its length. quiet silences only the
// message about a duplicate. The name is cut before it is compared, so two long names with the
// same beginning can count as one.
bool TfrmSmsMain::AddRecipient(const QString &name, const QString &number, bool quiet)
{
    const QString digits = GetDigits(number);
    if (digits.size() < 10 || digits.size() > 14
        || !(digits.startsWith(QLatin1String("01")) || digits.startsWith(QLatin1String("07"))))
        return false;
    const SmsRecipient r{CutToBytes(name, 8).trimmed(), digits};
    for (const SmsRecipient &listed : std::as_const(recipients_)) {
        // Only the same name with the same number is a duplicate. One number under two names is
        // listed twice and gets two messages.
        if (listed.name == r.name && listed.number == r.number) {
            if (!quiet)
                ShowMessage(U("이미 등록된 번호 입니다"), this);
            return false;
        }
    }
    recipients_.append(r);
    DrawRecipients();
    return true;
}

// Rebuilds the list from recipients_ in the same order, so that a row of lbTels is the index of
// its recipient. The delete button depends on this; every change of recipients_ has to be followed
// by a call.
void TfrmSmsMain::DrawRecipients()
{
    lbTels->clear();
    for (const SmsRecipient &r : std::as_const(recipients_))
        lbTels->addItem(RecipientLine(r));
    labTel->setText(QString::number(recipients_.size()));
}

void TfrmSmsMain::AddClick()
{
    const QString typed = edTel->text().trimmed();
    if (typed.isEmpty()) {
        // With nothing typed, the picker is opened and hands over people one by one while it is
        // open. They are added quietly, so picking somebody already in the list raises no message.
        TfrmSeeklist picker([this](const QString &name, const QString &number) { AddRecipient(name, number, true); }, this);
        const QPoint at = sbAdd->mapToGlobal(QPoint(0, 0));
        picker.move(at.x() + 40, at.y() + 24 - picker.height() / 2);
        picker.exec();
        return;
    }
    if (IsMobileNumber(typed)) {
        AddRecipient(U("수신자"), typed, false);
        edTel->clear();
        return;
    }
    ShowMessage(U("전화번호를 다시 확인해 주세요"), this);
}

void TfrmSmsMain::UpdateCounter()
{
    CounterColour(labDatacount, Cp949Length(mmData->toPlainText()), Qt::blue, Qt::magenta);
}

QString TfrmSmsMain::PickPicture()
{
    return QFileDialog::getOpenFileName(this, U("이미지 선택( *.jpg,   *.gif )"), MmsSampleFolder(),
                                        QStringLiteral("JPEG Image File (*.jpg *.jpeg *.JPG *.JPEG);;Gif Image File (*.gif *.GIF)"));
}

void TfrmSmsMain::ChoosePicture()
{
    const QString path = PickPicture();
    if (path.isEmpty())
        return;
    // The size is looked at before AttachPicture, so a refused file leaves the picture chosen
    // earlier in place.
    if (!PictureSizeAllowed(QFileInfo(path).size())) {
        ShowMessage(U("첨부 이미지 파일 사이즈는 300Kbyte 를 넘을 수 없습니다."), this);
        return;
    }
    AttachPicture(path);
}

void TfrmSmsMain::AttachPicture(const QString &path)
{
    // The path keeps its real case: the file system tells names apart by it.
    picture_ = path;
    labJpg->setText(path);
    // The old movie belongs to the window, so without this it would live on, running, until the
    // window is destroyed, one more for each GIF attached.
    if (gif_) {
        gif_->stop();
        delete gif_;
        gif_ = nullptr;
    }
    // A JPEG is shown scaled and still. Any other name is treated as a movie and shown in its own
    // size, so that an animated GIF plays.
    if (IsJpegName(path)) {
        ShowScaled(imgJpg, path);
    } else {
        imgJpg->clear();
        gif_ = new QMovie(path, QByteArray(), this);
        imgJpg->setMovie(gif_);
        gif_->start();
    }
}

// An empty picture_ is what tells sbSendClick and SaveSample that there is no picture. The
// placeholder goes only into the label and is not recorded, so it can never be sent as the
// attachment.
void TfrmSmsMain::RemovePicture()
{
    picture_.clear();
    labJpg->clear();
    if (gif_) {
        gif_->stop();
        delete gif_;
        gif_ = nullptr;
    }
    imgJpg->clear();
    const QString none = SystemFile(QStringLiteral("NoMmsPicture.jpg"));
    if (QFile::exists(none))
        ShowScaled(imgJpg, none);
}

void TfrmSmsMain::PresetReservation()
{
    // The current hour is cut to its start and 3600 seconds are added: 14:37 becomes 14:00 and
    // then 15:00. At 23:10 on 31 December the result is 00:00 on 1 January, which is why year,
    // month and day below are taken from the preset and not from today.
    const QDateTime now = Now();
    // The next whole hour; from 23 o'clock on that is midnight of the next day, so the preset
    // never lies in the past.
    const QDateTime next(now.date(), QTime(now.time().hour(), 0));
    const QDateTime preset = next.addSecs(3600);
    // The blockers keep RefillDays from running on a half-filled year box. It is called once by
    // hand when year and month are set, and only then can the day be chosen, because the call
    // rebuilds the day list.
    const QSignalBlocker b1(cbYear), b2(cbMonth);
    cbYear->clear();
    for (int y = now.date().year(); y <= now.date().year() + 2; ++y)
        cbYear->addItem(QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0')));
    cbYear->setCurrentText(QStringLiteral("%1").arg(preset.date().year() % 100, 2, 10, QLatin1Char('0')));
    cbMonth->setCurrentIndex(preset.date().month() - 1);
    RefillDays();
    cbDay->setCurrentIndex(preset.date().day() - 1);
    cbSi->setCurrentIndex(preset.time().hour());
    cbBun->setCurrentIndex(0);
}

void TfrmSmsMain::RefillDays()
{
    // The chosen day is kept if the new month has it, otherwise the last day is taken: 31 becomes
    // 28 on a change to February 2025. On the first call the box is still empty and reads as 0,
    // which counts as day 1.
    const int chosen = qMax(1, TwoDigits(cbDay));
    const int days = sunDate.DaysInMonth(2000 + TwoDigits(cbYear), qMax(1, TwoDigits(cbMonth)));
    const QSignalBlocker block(cbDay);
    cbDay->clear();
    for (int d = 1; d <= days; ++d)
        cbDay->addItem(QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
    cbDay->setCurrentIndex(qMin(chosen, days) - 1);
}

// The year box holds two digits, so "26" means 2026. Empty boxes give month or day 0 and with that
// an invalid time, which sbSendClick refuses along with times gone by.
QDateTime TfrmSmsMain::ReservedTime() const
{
    return QDateTime(QDate(2000 + TwoDigits(cbYear), TwoDigits(cbMonth), TwoDigits(cbDay)),
                     QTime(TwoDigits(cbSi), TwoDigits(cbBun)));
}

// Locks what the batch depends on. The recipients above all must stay as they are, because
// sbSendClick maps results back through their positions in recipients_. sending_ does the same for
// paths that do not go through these controls: closing, taking a sample and offering drafts look
// at it. Buttons not kept as members are found by object name, and a name not found is passed
// over.
void TfrmSmsMain::SetSending(bool sending)
{
    sending_ = sending;
    for (QWidget *w : std::initializer_list<QWidget *>{lbTels, edTel, sbAdd, mmData, edTitle, imgJpg, sbSend, sbSave,
                                                       pcSample, findChild<QPushButton *>(QStringLiteral("sbPicture")),
                                                       findChild<QPushButton *>(QStringLiteral("sbPictureClear")),
                                                       findChild<QPushButton *>(QStringLiteral("sbClear")),
                                                       findChild<QPushButton *>(QStringLiteral("sbDel"))})
        if (w)
            w->setEnabled(!sending);
}

// Checks the message, asks what has to be asked, copies all the worker needs into a job and then
// waits in an event loop of its own until the worker ends or is given up after a stop. The outcome
// then decides who stays in recipients_ and who is marked in maybeQueued_. Each check before the
// job returns without changing the list or the text, so the user can correct the message and press
// again.
void TfrmSmsMain::sbSendClick()
{
    if (!Dm || sending_)
        return;
    const SmsSettings &settings = Dm->SmsSettings;
    const MessagingAccount &account = Dm->MessagingAccount;
    if (account.account_code.isEmpty()) {
        ShowMessage(U("문자 발송을 위한 OD 정보가 없습니다.") + QLatin1Char('\n') + CentreLine(), this);
        return;
    }
    if (settings.SMS_AGREE != 1) {
        ShowMessage(U("문자 서비스 이용 약관에 동의하셔야 문자를 보낼 수 있습니다."), this);
        return;
    }
    SmsBatch batch;
    SmsRequest &req = batch.request;
    req.recipients = int(recipients_.size());
    req.text = TrimControls(mmData->toPlainText());
    req.title = edTitle->text();
    req.callback = GetDigits(cbSendtel->currentText());
    // The picture's size is read from the disk now, so a file changed since it was attached is
    // sent with its present size. The kind follows from the text and from whether there is a
    // picture.
    if (!picture_.isEmpty()) {
        req.picture = picture_;
        req.picture_size = QFileInfo(picture_).size();
    }
    req.kind = SmsKindOf(req.text, !picture_.isEmpty());
    if (!FitsCp949(req.text) || !FitsCp949(req.title)) {
        ShowMessage(U("문자로 보낼 수 없는 글자가 들어 있습니다. 해당 글자를 지우고 다시 보내 주세요."), this);
        return;
    }
    if (req.kind != kSms) {
        // AnswerByTest can supply the answer to the notice; only without one is the dialog shown.
        // go starts as false, so closing the dialog without agreeing sends nothing.
        const std::optional<bool> answer = AnswerByTest(TfrmSms_mms_check::Explanation());
        bool go = false;
        if (answer) {
            go = *answer;
        } else {
            TfrmSms_mms_check notice(account, this);
            notice.exec();
            go = notice.ok == 1;
        }
        if (!go)
            return;
    }
    if (rbPro->isChecked()) {
        const QDateTime reserved = ReservedTime();
        // The chosen time has no seconds, so the running minute is already past: at 15:00:20 a
        // reservation for 15:00 is refused. The check comes after the notice, during which time
        // may have gone by.
        if (!reserved.isValid() || reserved < Now()) {
            ShowMessage(U("예약 시각이 지났습니다. 예약 시각을 다시 선택해 주세요."), this);
            return;
        }
        batch.request_time = reserved.toString(QStringLiteral("yyyy-MM-dd HH:mm:00"));
    }

    // Counted in CP949 bytes: two Hangul syllables make 4 and are refused, three make 6 and pass,
    // and so do five Latin letters.
    if (Cp949Length(req.text) <= 4) {
        ShowMessage(U("전송할 문자가 최소한 5자 이상 이어야 합니다."), this);
        return;
    }
    if (recipients_.isEmpty()) {
        ShowMessage(U("문자를 보낼 대상이 없습니다."), this);
        return;
    }
    if (req.callback.size() < 8) {
        ShowMessage(U("보내는 쪽 전화 번호가 올 바르지 않습니다."), this);
        return;
    }

    // An empty request time up to here means that the message goes at once. Whichever way it is
    // set, this one string is given to the whole batch and is later the value stored in
    // maybeQueued_ to find a row again.
    if (batch.request_time.isEmpty())
        batch.request_time = Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A recipient whose row of an earlier batch may have reached the queue is sent again only
    // when the user says so; the queue is then searched for that row first.
    QList<int> members;
    QStringList unknown;
    for (int k = 0; k < recipients_.size(); ++k)
        if (maybeQueued_.contains(RecipientLine(recipients_.at(k))))
            unknown << RecipientLine(recipients_.at(k)).simplified();
    bool includeUnknown = true;
    if (!unknown.isEmpty()) {
        // At most ten names are listed so that the question stays readable; with 12 of them the
        // last line says that 2 more follow. Answering no leaves these recipients out of the
        // batch, not out of the list.
        includeUnknown = AskYesNo(
            U("이전 전송에서 다음 %1 명의 문자가 메시지 서버에 들어갔는지 확인되지 않았습니다.").arg(unknown.size())
                + QLatin1Char('\n') + unknown.mid(0, 10).join(QLatin1Char('\n'))
                + (unknown.size() > 10 ? U("\n외 %1 명").arg(unknown.size() - 10) : QString()) + QStringLiteral("\n\n")
                + U("이들에게도 보내시겠습니까?\n[예] 서버에 이전 문자가 없을 때만 보냅니다.\n[아니요] 이들은 빼고 보냅니다."),
            this, U("확인"));
    }
    // members turns a position in the batch into a row of recipients_. With rows 0 to 3 and row 1
    // left out it holds 0, 2, 3, so batch position 1 is row 2. Everything the worker reports is in
    // batch positions and has to go through it.
    for (int k = 0; k < recipients_.size(); ++k) {
        const SmsRecipient &r = recipients_.at(k);
        const QString earlier = maybeQueued_.value(RecipientLine(r));
        if (!earlier.isEmpty() && !includeUnknown)
            continue;
        members.append(k);
        batch.recipients.append({r.name, r.number, earlier});
    }
    if (members.isEmpty())
        return;
    // Counted again, because the first count took in the recipients now left out.
    req.recipients = int(members.size());
    batch.accountId = settings.KESTRELON_ID;
    batch.telAutoform = Dm->UserSettings.is_tel_autoform;

    // The server is spoken to on a worker thread with a connection of its own: a server that
    // hangs holds the worker, not the window, and the user can stop the batch.
    SmsSendJob job;
    // The job gets copies of settings, account and batch, so the worker does not read Dm while the
    // window's thread may change it.
    job.settings = settings;
    job.account = account;
    job.batch = batch;
    // Qt keeps database connections in one table by name, and a connection may be used only in the
    // thread that opened it. A fresh name for each batch keeps a worker that was given up from
    // sharing a connection with the next one.
    job.connectionName = QStringLiteral("smsbatch-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    job.connectTimeoutSec = serverTimeoutSec;
    job.today = Now().date();
    const QString serverName = MessageServerName(settings);

    if (!draftId_.isEmpty()) {
        // The kept copy of this message outlives a crash in the batch: each of its recipients
        // is then asked about and looked for in the queue before it is sent again.
        QHash<QString, QString> before = maybeQueued_;
        for (const int k : std::as_const(members))
            maybeQueued_.insert(RecipientLine(recipients_.at(k)), batch.request_time);
        KeepDraft(false);
        maybeQueued_ = before;
    }
    SetSending(true);
    auto *progress = new TfrmSmsSending(this);
    progress->labSender->setText(U("메시지 서버(%1)에 연결하는 중입니다.").arg(serverName));
    progress->pbIng->setRange(0, qMax(1, req.recipients));
    progress->pbIng->setValue(0);

    // What the worker has done, as far as the window may count on it: a stop reads it under
    // the same lock that the worker takes before each row, so no row starts after the stop
    // unseen, and the one under way is known.
    auto watch = std::make_shared<BatchWatch>();
    // A quit during the batch keeps as its draft only what this watch has not seen queued.
    underway_ = {watch, members, batch.request_time};
    // The window goes on handling events while this function waits here, so slots of this window,
    // or even its destruction, can happen before exec returns. The controls that would disturb the
    // batch were locked above for that reason.
    QEventLoop wait;
    QTimer grace;
    grace.setSingleShot(true);
    connect(&grace, &QTimer::timeout, &wait, &QEventLoop::quit);
    // Reached from the cancel button as well as from closing the progress dialog. The first call
    // sets the flag and the later ones return, so repeated presses do not start the waiting time
    // anew. The lock is released before the controls are touched.
    auto stop = [watch, progress, &grace] {
        {
            const QMutexLocker hold(&watch->lock);
            if (watch->stopped)
                return;
            watch->stopped = true;
        }
        progress->bcmdCancel->setEnabled(false);
        progress->labLast->setText(U("전송을 멈추는 중입니다."));
        // A worker between two rows ends at once; one held by a silent server is left to
        // its timeouts, and the window is handed back.
        grace.start(500);
    };
    connect(progress->bcmdCancel, &QPushButton::clicked, progress, stop);
    connect(progress, &QDialog::rejected, progress, stop);
    progress->show();

    // The worker's reports come back as queued calls into this thread.
    QPointer<TfrmSmsMain> self(this);
    QPointer<TfrmSmsSending> shown(progress);
    // The calls are queued on the application object, not on the window, so they are delivered
    // even if the window is gone. That is why each of them looks at self or shown first.
    auto inGui = [](std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); };
    // Written and read in the window's thread alone, through the queued calls, so it needs no lock
    // although the worker's hooks carry it.
    auto last = std::make_shared<QString>();
    SmsBatchHooks hooks;
    hooks.cancelled = [watch] {
        const QMutexLocker hold(&watch->lock);
        return watch->stopped;
    };
    // The look at the stop flag and the marking of the row happen under one lock. If they were
    // apart, a stop could come in between and find no row under way although one was about to
    // start. False tells the worker not to start the row.
    hooks.begin = [watch](int index) {
        const QMutexLocker hold(&watch->lock);
        if (watch->stopped)
            return false;
        watch->inFlight = index;
        return true;
    };
    // Clears the row under way and files it as confirmed or failed in the same locked step, so a
    // reader finds it in one of the two places. failed holds a single position, the latest one.
    hooks.done = [watch](int index, bool ok) {
        const QMutexLocker hold(&watch->lock);
        watch->inFlight = -1;
        if (ok)
            watch->confirmed.append(index);
        else
            watch->failed = index; // a row the server did not confirm may still have landed
    };
    hooks.progress = [inGui, shown, last](int i, int total) {
        inGui([shown, last, i, total] {
            *last = U("총 %1 수신자중 %2 번째 수신자에게 문자를 보내고 있습니다.").arg(total).arg(i);
            if (shown)
                shown->labSender->setText(*last);
        });
    };
    hooks.log = [inGui, self](const QString &line) {
        inGui([self, line] {
            if (self)
                self->mmLog->appendPlainText(line);
        });
    };
    hooks.sent = [inGui, shown, last](const QString &line, int done) {
        inGui([shown, last, line, done] {
            *last = line;
            if (shown) {
                shown->labLast->setText(line);
                shown->pbIng->setValue(done);
            }
        });
    };
    // The upload gets the same stop question as the rows, so a stop can also end a picture
    // transfer that is under way.
    FtpTarget target = FtpTargetOf(settings);
    target.connectTimeoutSec = serverTimeoutSec;
    target.stop = hooks.cancelled;
    const QString ftpServer = FtpServerName(target);
    const QString ftpId = settings.KESTRELON_ID;
    hooks.upload = [target, ftpId, inGui, self](const QString &path) {
        return UploadMmsPicture(target, ftpId, path, [inGui, self](const QString &line) {
            inGui([self, line] {
                if (self)
                    self->mmLog->appendPlainText(line);
            });
        });
    };
    // The worker fills the outcome first and sets finished afterwards. The window's thread reads
    // the outcome only once finished is true, and that order is what allows it to go without a
    // lock. Both are shared pointers, because a worker that was given up still writes to them
    // after this function has returned.
    auto outcome = std::make_shared<SmsSendOutcome>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    QThread *worker = QThread::create([job, hooks, outcome, finished] {
        *outcome = RunSmsSendJob(job, hooks);
        finished->store(true);
    });
    // Two things end the wait: the end of the worker, or the grace timer after a stop. In the
    // second case the thread runs on by itself and deletes its object when it ends.
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    platform::TrackWorker(worker);
    worker->start();
    wait.exec();
    grace.stop();
    // The worker's last reports are queued before its end: let them land.
    QCoreApplication::processEvents();
    // The window may have been destroyed during the wait. From here on its members may be used
    // only because this check passed; the progress dialog is its child and went with it.
    if (!self)
        return;
    // Cleared before any draft is written below. While it is set, KeepDraft would take the path
    // for a batch that is still running.
    underway_ = {};
    delete progress;
    SetSending(false);
    // However the batch ended, a kept copy of the message follows the list: only those not
    // known to be queued, the unknown one marked.
    const auto followList = qScopeGuard([this] {
        if (!draftId_.isEmpty())
            KeepDraft(false);
    });

    SmsBatchResult result;
    if (finished->load()) {
        if (!outcome->connected) {
            ShowMessage(U("전송 건수 확인을 위한 DATABASE 서버 연결에 실패했습니다.") + QLatin1Char('\n')
                            + U("메시지 서버 %1 에 연결하지 못했습니다. 서버와 네트워크를 확인해 주세요.").arg(serverName),
                        this);
            return;
        }
        if (outcome->quotaRefused) {
            ShowMessage(U("월 발송제한량을 초과하였습니다.") + QLatin1Char('\n') + CentreLine(), this);
            return;
        }
        result = outcome->batch;
    } else {
        // Stopped while the server holds the worker: count only what the server confirmed.
        // The row under way may yet reach the queue; it is neither sent nor failed but unknown.
        const QMutexLocker hold(&watch->lock);
        // Rebuilds the result from the watch. With 5 recipients, positions 0 and 1 confirmed and 2
        // under way, sent is 2, uncertain is 2 and notSent holds 2, 3 and 4. With no row under way
        // uncertain is -1 and matches no position.
        result.total = int(batch.recipients.size());
        result.sent = int(watch->confirmed.size());
        result.cancelled = true;
        result.uncertain = watch->inFlight;
        const QSet<int> confirmed(watch->confirmed.cbegin(), watch->confirmed.cend());
        for (int k = 0; k < batch.recipients.size(); ++k)
            if (!confirmed.contains(k))
                result.notSent.append(k);
        if (!watch->confirmed.isEmpty()) {
            const BatchRecipient &r = batch.recipients.at(watch->confirmed.last());
            *last = U("마지막 전송 : %1 ( %2 )")
                        .arg(FormatPhoneNumber(r.digits, batch.telAutoform).trimmed(), r.name.isEmpty() ? U("수신자") : r.name);
        }
    }
    if (result.uploadFailed)
        ShowMessage(U("이미지 전송을 위한 업로드에 실패했습니다.") + QLatin1Char('\n')
                        + U("사진 서버 %1 에 사진을 올리지 못했습니다. 수신자는 목록에 남아 있습니다.").arg(ftpServer),
                    this);
    mmLog->appendPlainText(QString(71, QLatin1Char('=')));
    mmLog->appendPlainText(*last);
    mmLog->appendPlainText(QString(71, QLatin1Char('-')));
    // A handler set from outside receives the counts in place of the dialog.
    if (showSendResult) {
        showSendResult(result.total, result.sent, result.failed);
    } else {
        TfrmSmsSendResult summary(this);
        summary.SetCounts(result.total, result.sent, result.failed);
        summary.exec();
    }

    // Exactly the recipients not known to be queued stay in the list, so that "보내기" sends
    // those again; the one whose row got no answer is marked, asked about and looked for in
    // the queue first. Those left out of this batch stay as they were.
    QSet<int> keep;
    // Everybody who was not in this batch is kept first; those the batch did not get through are
    // added below.
    for (int k = 0; k < recipients_.size(); ++k)
        if (!members.contains(k))
            keep.insert(k);
    QHash<QString, QString> maybe;
    QString unknownName;
    // The positions in notSent are batch positions and pass through members to become rows. The
    // mark carries this batch's request time, so that the next attempt can look for exactly this
    // row.
    for (const int b : std::as_const(result.notSent)) {
        const int k = members.at(b);
        keep.insert(k);
        const QString line = RecipientLine(recipients_.at(k));
        if (b == result.uncertain) {
            maybe.insert(line, batch.request_time);
            unknownName = line.simplified();
        }
    }
    // Earlier marks live on only for recipients who stay in the list. A mark made by this batch
    // goes before an older one for the same line, and marks of people now known to be queued
    // disappear with the replaced map.
    for (const int k : std::as_const(keep)) {
        const QString line = RecipientLine(recipients_.at(k));
        if (!maybe.contains(line) && maybeQueued_.contains(line))
            maybe.insert(line, maybeQueued_.value(line));
    }
    maybeQueued_ = maybe;
    // After a whole batch the list stays for the next message, as it was; the message is no
    // longer work to keep.
    if (result.notSent.isEmpty()) {
        // A batch in which nothing was sent and nothing left over is no reason to give up the
        // draft.
        if (result.sent > 0)
            ForgetDraft();
        return;
    }
    // The list is rebuilt and drawn only when somebody dropped out of it; the order of those who
    // remain does not change.
    if (keep.size() != recipients_.size()) {
        QList<SmsRecipient> rest;
        for (int k = 0; k < recipients_.size(); ++k)
            if (keep.contains(k))
                rest.append(recipients_.at(k));
        recipients_ = rest;
        DrawRecipients();
    }

    // The failed upload was already reported above, together with the word that the recipients are
    // still listed.
    if (result.uploadFailed)
        return;
    // The row without an answer is shown on a line of its own, so it is taken off when the worker
    // was given up. With 5 recipients, 2 confirmed, 1 under way and no failure counted, notSent is
    // 3 and 2 are reported as not tried. When the worker ended by itself only the failures are
    // taken off.
    const int notTried = int(result.notSent.size()) - result.failed - (finished->load() || result.uncertain < 0 ? 0 : 1);
    QString text = (result.cancelled ? U("전송을 멈췄습니다.") : U("메시지 서버 %1 와(과)의 연결이 끊겼습니다.").arg(serverName))
                   + QLatin1Char('\n')
                   + U("전송완료 %1 / 전송실패 %2 / 보내지 않음 %3").arg(result.sent).arg(result.failed).arg(notTried)
                   + QLatin1Char('\n');
    if (!unknownName.isEmpty())
        text += U("확인 안 됨: %1\n메시지 서버 %2 가 답하지 않아 이 문자가 서버에 들어갔는지 알 수 없습니다. "
                  "다시 보낼 때 먼저 묻습니다.")
                    .arg(unknownName, serverName)
                + QLatin1Char('\n');
    text += U("보내지 못한 %1 명이 수신자 목록에 남아 있습니다. [보내기]를 누르면 이들에게만 다시 보냅니다.").arg(result.notSent.size());
    ShowMessage(text, this);
}

// --- Results page -----------------------------------------------------------------------

void TfrmSmsMain::BuildResults()
{
    // Makes the search bar, the grid and the detail lines below it. ShowResultRow follows the
    // current row of the grid, so moving with the keys updates the details as a click does.
    auto *layout = new QVBoxLayout(tsResult);
    auto *bar = new QHBoxLayout;
    edSubject = new QLineEdit(tsResult);
    edSubject->setMaxLength(40);
    cbResult_year = new QComboBox(tsResult);
    for (int y = 2013; y <= QDate::currentDate().year(); ++y)
        cbResult_year->addItem(QString::number(y));
    cbResult_month = new QComboBox(tsResult);
    for (int m = 1; m <= 12; ++m)
        cbResult_month->addItem(QString::number(m));
    bcmdOk = Button(U("검색"), tsResult, "bcmdOk");
    labResult_count = new QLabel(tsResult);
    auto *excel = Button(U("엑셀로 저장"), tsResult, "sbExcel");
    bar->addWidget(new QLabel(U("제목"), tsResult));
    bar->addWidget(edSubject);
    bar->addWidget(cbResult_year);
    bar->addWidget(cbResult_month);
    bar->addWidget(bcmdOk);
    bar->addWidget(labResult_count);
    bar->addStretch();
    bar->addWidget(excel);
    layout->addLayout(bar);
    // The column order is shared by the code that fills the rows, FitResultColumns and
    // ShowResultRow. Column 6 has the bare result code and is hidden in the grid, but the detail
    // line still reads it; column 7 has the text for that code.
    resultModel = new QStandardItemModel(0, 9, this);
    resultModel->setHorizontalHeaderLabels({U("타입"), U("상태"), U("발송 시각"), U("제목"), U("수신자"), U("전화번호"),
                                            U("진행 상태"), U("결과"), U("발신자 ID")});
    rdgResult = new QTableView(tsResult);
    rdgResult->setObjectName(QStringLiteral("rdgResult"));
    rdgResult->setModel(resultModel);
    SetupGrid(rdgResult, {.selection = QAbstractItemView::ExtendedSelection, .rowTitles = true});
    rdgResult->setColumnHidden(6, true);
    FitResultColumns();
    layout->addWidget(rdgResult, 1);
    auto *detail = new QGridLayout;
    labResultCode = new QLabel(tsResult);
    labResultDoc = new QLabel(tsResult);
    mmResultText = new QPlainTextEdit(tsResult);
    mmResultText->setReadOnly(true);
    mmResultText->setMaximumHeight(80);
    detail->addWidget(new QLabel(U("전송결과 코드:"), tsResult), 0, 0);
    detail->addWidget(labResultCode, 0, 1);
    detail->addWidget(new QLabel(U("코드 설명:"), tsResult), 1, 0);
    detail->addWidget(labResultDoc, 1, 1);
    detail->addWidget(mmResultText, 0, 2, 2, 1);
    detail->addWidget(new QLabel(U("* 전송 결과는 통신사와의 결과 대기 시간이 발생 할 수 있어 \n  약간의 차이가 있을 수 있습니다."), tsResult), 2, 0, 1, 3);
    layout->addLayout(detail);
    connect(bcmdOk, &QPushButton::clicked, this, &TfrmSmsMain::SearchResults);
    connect(excel, &QPushButton::clicked, this, [this] { RunExcelExport(rdgResult, U("문자 발송 결과 리스트"), false, false); });
    connect(rdgResult->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmSmsMain::ShowResultRow);
}

void TfrmSmsMain::SearchResults()
{
    // One search at a time: the flag is set here and cleared first thing in the answer, which
    // comes for a failed search as well.
    if (!Dm || searching_)
        return;
    // The server is asked on a worker thread with a connection of its own: a server that hangs
    // holds the worker, and the window goes on answering.
    searching_ = true;
    bcmdOk->setEnabled(false);
    labResult_count->setText(U("검색 중입니다..."));
    const SmsSettings settings = Dm->SmsSettings;
    const QString account = Dm->MessagingAccount.account_code;
    const int year = cbResult_year->currentText().toInt();
    const int month = cbResult_month->currentText().toInt();
    const QString filter = edSubject->text();
    const int timeout = serverTimeoutSec;
    const QString server = MessageServerName(settings);
    const QString connection = QStringLiteral("smsresult-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    // The work uses only the copies made above and nothing of the window, because the window may
    // be closed while the server is still being asked. The answer, which does use the window, is
    // not called in that case.
    RunOffGui<ResultSearchOutcome>(
        this,
        [=] { return RunResultSearch(settings, account, year, month, filter, connection, timeout); },
        [this, server](const ResultSearchOutcome &out) {
            searching_ = false;
            bcmdOk->setEnabled(true);
            labResult_count->clear();
            // What happens to the list depends on the outcome. A missing table counts as a month
            // without messages and empties it, while a failed connection or query leaves the
            // earlier rows standing beneath the message.
            if (!out.connected) {
                // The list keeps what it showed.
                ShowMessage(U("전송 결과 확인을 위한 DATABASE 서버 연결에 실패했습니다.") + QLatin1Char('\n')
                                + U("메시지 서버 %1 에 연결하지 못했습니다. 서버와 네트워크를 확인해 주세요.").arg(server),
                            this);
            } else if (out.status == ResultQueryStatus::NoTable) {
                resultModel->removeRows(0, resultModel->rowCount());
                labResult_count->setText(U("[자료 없음]"));
            } else if (out.status == ResultQueryStatus::Failed) {
                ShowMessage(U("메시지 서버 %1 에서 전송 결과를 읽지 못했습니다.").arg(server) + QLatin1Char('\n')
                                + U("잠시 후 다시 검색해 주세요."),
                            this);
            } else {
                resultModel->removeRows(0, resultModel->rowCount());
                for (const ResultListRow &r : out.rows) {
                    QList<QStandardItem *> row;
                    // The cells follow the header labels, and the result code appears twice: first
                    // as it came, then as its text.
                    for (const QString &cell : {r.kind, r.state, r.request_time, r.subject, r.name, r.number, r.result,
                                                GetMessageResultText(r.result), r.sender}) {
                        auto *item = new QStandardItem(cell);
                        item->setTextAlignment(Qt::AlignCenter);
                        row << item;
                    }
                    row[7]->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                    // The full message text travels hidden in the first cell. ShowResultRow takes
                    // it from there, so a sorted or rebuilt grid needs no second list beside it.
                    row[0]->setData(r.text, Qt::UserRole);
                    resultModel->appendRow(row);
                }
                labResult_count->setText(U("검색: %1건").arg(resultModel->rowCount()));
                ApplyGridFont(rdgResult);
                FitResultColumns();
            }
            // Sent after every outcome, so a listener learns that the search is over and not that
            // it found something.
            Q_EMIT resultsSearched();
        });
}

void TfrmSmsMain::FitResultColumns()
{
    // The designed widths are the least; a column whose title or texts need more (a type
    // and a time in the user's list font) widens, so nothing is cut. The subject keeps its
    // width: a long one is read below the grid.
    const int widths[9] = {36, 56, 113, 338, 88, 118, 0, 75, 90};
    for (int i = 0; i < 9; ++i) {
        if (rdgResult->isColumnHidden(i))
            continue;
        int width = widths[i];
        // The cast is needed because QTableView makes sizeHintForColumn protected, while it is
        // public in QAbstractItemView. A column takes the largest of its designed width, its
        // header and its contents.
        if (i != 3)
            width = std::max({width, rdgResult->horizontalHeader()->sectionSizeHint(i), static_cast<QAbstractItemView *>(rdgResult)->sizeHintForColumn(i)});
        rdgResult->setColumnWidth(i, width);
    }
}

void TfrmSmsMain::ShowResultRow()
{
    const int row = rdgResult->currentIndex().row();
    // While rows are removed before a new search result is shown, the current index can become
    // invalid and its row -1. The details are then emptied, so that they do not describe a row
    // that is gone.
    if (row < 0 || row >= resultModel->rowCount()) {
        labResultCode->clear();
        labResultDoc->clear();
        mmResultText->clear();
        return;
    }
    labResultCode->setText(resultModel->item(row, 6)->text());
    labResultDoc->setText(resultModel->item(row, 7)->text());
    mmResultText->setPlainText(resultModel->item(row, 0)->data(Qt::UserRole).toString());
}

// --- Automatic-message page -------------------------------------------------------------

void TfrmSmsMain::BuildCallback()
{
    // Makes the page for the messages that go out by themselves: the conditions for first calls on
    // top, and below them three equal groups held in autoGroups.
    auto *layout = new QVBoxLayout(tsCallback);
    auto *top = new QHBoxLayout;
    cbFirstcall = new QCheckBox(U("처음 걸려 온 전화에 대해서만 발송"), tsCallback);
    rgAready_seekmode = new QGroupBox(tsCallback);
    auto *seek = new QHBoxLayout(rgAready_seekmode);
    rbSeekContacts = new QRadioButton(U("고객 정보에서 검색"), rgAready_seekmode);
    rbSeekCalls = new QRadioButton(U("통화 목록에서 검색"), rgAready_seekmode);
    seek->addWidget(rbSeekContacts);
    seek->addWidget(rbSeekCalls);
    pnGugan = new QWidget(tsCallback);
    auto *gugan = new QHBoxLayout(pnGugan);
    gugan->setContentsMargins(0, 0, 0, 0);
    cbFirst_gugan = new QComboBox(pnGugan);
    cbFirst_gugan->setEditable(true);
    cbFirst_gugan->addItems({U("전체"), QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("90"), QString()});
    gugan->addWidget(new QLabel(U("기간 :   최근 "), pnGugan));
    gugan->addWidget(cbFirst_gugan);
    gugan->addWidget(new QLabel(U("일 동안 처음 걸려온 전화"), pnGugan));
    top->addWidget(cbFirstcall);
    top->addWidget(rgAready_seekmode);
    top->addWidget(pnGugan);
    top->addStretch();
    top->addWidget(new QLabel(U("보내는번호"), tsCallback));
    cbUrlCallback_tel = new QComboBox(tsCallback);
    cbUrlCallback_tel->setEditable(true);
    top->addWidget(cbUrlCallback_tel);
    layout->addLayout(top);
    auto *groups = new QHBoxLayout;
    const char *const captions[3] = {"첫 번째 벨 울림 후", "통화 완료 후 전송", "부재중 벨 울림 끝난 후"};
    const char *const placeholders[3] = {"noPicture_welcome.jpg", "noPicture_map.jpg", "noPicture_sorry.jpg"};
    // The index g stands for the same event here, in FillCallbackPage and in StoreCallbackPage:
    // first ring, after a call, after a missed call. A change of order has to be made in all
    // three, or texts would be stored under another event.
    for (int g = 0; g < 3; ++g) {
        AutoMessageControls &c = autoGroups[g];
        auto *box = new QGroupBox(tsCallback);
        auto *bl = new QVBoxLayout(box);
        c.box = new QCheckBox(U(captions[g]), box);
        c.title = new QLineEdit(box);
        c.title->setMaxLength(50);
        c.memo = new QPlainTextEdit(box);
        LimitMemo(c.memo, kMemoMax);
        c.counter = new QLabel(box);
        c.counter->setAutoFillBackground(true);
        c.image = new QLabel(box);
        c.image->setFixedSize(120, 90);
        c.image->setAlignment(Qt::AlignCenter);
        c.image->setStyleSheet(QStringLiteral("background: white"));
        c.placeholder = QLatin1String(placeholders[g]);
        auto *buttons = new QHBoxLayout;
        auto *erase = Button(U("지우기"), box);
        auto *pick = Button(U("사진"), box);
        auto *clear = Button(U("X"), box);
        buttons->addWidget(erase);
        buttons->addWidget(pick);
        buttons->addWidget(clear);
        bl->addWidget(c.box);
        bl->addWidget(c.title);
        bl->addWidget(c.memo, 1);
        bl->addWidget(c.counter);
        bl->addWidget(c.image);
        bl->addLayout(buttons);
        groups->addWidget(box);
        connect(c.memo, &QPlainTextEdit::textChanged, this, [this, g] {
            CounterColour(autoGroups[g].counter, Cp949Length(autoGroups[g].memo->toPlainText()), Qt::black, QColor(0x99, 0x99, 0));
        });
        connect(erase, &QPushButton::clicked, this, [this, g] {
            autoGroups[g].title->clear();
            autoGroups[g].memo->clear();
        });
        // The file dialog also offers GIF files, but TakeAutoPicture takes only JPEG ones. A
        // cancelled dialog gives an empty path and leaves the present picture, which is why the
        // path is tested before the call.
        connect(pick, &QPushButton::clicked, this, [this, g] {
            const QString path = PickPicture();
            if (!path.isEmpty())
                TakeAutoPicture(g, path);
        });
        connect(clear, &QPushButton::clicked, this, [this, g] { RemoveAutoPicture(g); });
    }
    layout->addLayout(groups, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(U("[통화 완료 후 전송], [부재중 벨 울림 끝난 후] 전송은 \nCorvessa 인터넷전화를 이용 할 경우만 사용이 가능합니다."), tsCallback));
    bottom->addStretch();
    auto *apply = Button(U("적용"), tsCallback, "sbCallbackApply");
    bottom->addWidget(apply);
    layout->addLayout(bottom);
    // The search choice appears only for first calls, and the period only if the call list is
    // searched as well. FillCallbackPage repeats this by hand, because toggled is not sent when a
    // box already has the state it is given.
    auto visibility = [this] {
        rgAready_seekmode->setVisible(cbFirstcall->isChecked());
        pnGugan->setVisible(cbFirstcall->isChecked() && rbSeekCalls->isChecked());
    };
    connect(cbFirstcall, &QCheckBox::toggled, this, visibility);
    connect(rbSeekCalls, &QRadioButton::toggled, this, visibility);
    connect(apply, &QPushButton::clicked, this, &TfrmSmsMain::ApplyCallbackClick);
}

void TfrmSmsMain::FillCallbackPage()
{
    if (!Dm)
        return;
    const SmsSettings &s = Dm->SmsSettings;
    cbFirstcall->setChecked(s.autosend_firstcall == 1);
    (s.autosend_already_seek_mode == 0 ? rbSeekContacts : rbSeekCalls)->setChecked(true);
    cbFirst_gugan->setEditText(s.autosend_already_seek_days);
    cbUrlCallback_tel->setEditText(s.autosend_callback_tel);
    const SmsAutoMessage *messages[3] = {&s.autosend_callring, &s.autosend_callafter, &s.autosend_ringafter};
    for (int g = 0; g < 3; ++g) {
        AutoMessageControls &c = autoGroups[g];
        // The first message counts as on for any flag other than 0, the other two only for exactly
        // 1. StoreCallbackPage writes just 0 or 1, so the difference matters for values read from
        // elsewhere.
        c.box->setChecked(g == 0 ? messages[g]->flag != 0 : messages[g]->flag == 1);
        // Line ends are stored as two characters and shown as one. StoreCallbackPage turns them
        // back.
        c.memo->setPlainText(QString(messages[g]->text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        c.title->setText(messages[g]->title);
        TakeAutoPicture(g, messages[g]->img);
    }
    rgAready_seekmode->setVisible(cbFirstcall->isChecked());
    pnGugan->setVisible(cbFirstcall->isChecked() && rbSeekCalls->isChecked());
}

void TfrmSmsMain::TakeAutoPicture(int group, const QString &path)
{
    AutoMessageControls &c = autoGroups[group];
    // Only an existing file with a JPEG name is taken. Anything else, an empty path included,
    // falls through to the placeholder and also drops the picture the group had, so a stored path
    // whose file has been deleted is not kept.
    if (!path.isEmpty() && IsJpegName(path) && QFileInfo(path).isFile()) {
        c.picture = path;
        ShowScaled(c.image, path);
        return;
    }
    RemoveAutoPicture(group);
}

void TfrmSmsMain::RemoveAutoPicture(int group)
{
    AutoMessageControls &c = autoGroups[group];
    c.picture.clear();
    c.image->clear();
    const QString none = SystemFile(c.placeholder);
    if (QFile::exists(none))
        ShowScaled(c.image, none);
}

void TfrmSmsMain::StoreCallbackPage()
{
    if (!Dm)
        return;
    // Copies the page into Dm->SmsSettings and saves nothing; the callers write the file once they
    // have stored what they need.
    SmsSettings &s = Dm->SmsSettings;
    s.autosend_firstcall = cbFirstcall->isChecked() ? 1 : 0;
    s.autosend_already_seek_mode = rbSeekContacts->isChecked() ? 0 : 1;
    s.autosend_already_seek_days = CutToBytes(cbFirst_gugan->currentText(), 9);
    s.autosend_callback_tel = CutToBytes(cbUrlCallback_tel->currentText(), 21);
    SmsAutoMessage *messages[3] = {&s.autosend_callring, &s.autosend_callafter, &s.autosend_ringafter};
    for (int g = 0; g < 3; ++g) {
        const AutoMessageControls &c = autoGroups[g];
        messages[g]->flag = c.box->isChecked() ? 1 : 0;
        // The line ends are widened before the cut, so the limit counts the stored form: "a", a
        // line feed and "b" are 3 bytes in the memo and 4 here.
        messages[g]->text = CutToBytes(c.memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")), 2001);
        messages[g]->title = CutToBytes(c.title->text(), 81);
        // A path longer than the field could not be stored whole: no picture then.
        messages[g]->img = Cp949Length(c.picture) <= 79 ? c.picture : QString();
    }
}

void TfrmSmsMain::ApplyCallbackClick()
{
    // Both pages are stored, because SaveSmsSettings gets the whole of SmsSettings. Storing one
    // page alone would save old values for the other.
    StoreCallbackPage();
    StoreConfigPage();
    if (Dm)
        SaveSmsSettings(Dm->SmsSettings);
    ShowMessage(U("적용 되었습니다."), this);
}

// --- Settings page ----------------------------------------------------------------------

void TfrmSmsMain::BuildConfig()
{
    auto *layout = new QVBoxLayout(tsConfig);
    layout->addWidget(new QLabel(U("▒ Kestrelon 문자서비스 이용자 환경설정 ▒"), tsConfig));
    layout->addWidget(new QLabel(U("( 미 동의 시 메시지 (SMS. LMS. MMS) 발송을 할 수 없습니다. )"), tsConfig));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(U("건별요금 원/건 (VAT 별도)"), tsConfig), 0, 0);
    grid->addWidget(new QLabel(U("최대 발송 (건)"), tsConfig), 0, 1);
    // Arrays of pointers to the members let one loop create the three labels and gauges of each
    // row. The index is the message kind in the order SMS, LMS, MMS, as in price, monthly_max and
    // the counts.
    QLabel **prices[3] = {&labSms, &labLms, &labMms};
    QLabel **maxima[3] = {&labSms_max, &labLms_max, &labMms_max};
    QProgressBar **gauges[3] = {&cgSms, &cgLms, &cgMms};
    for (int i = 0; i < 3; ++i) {
        *prices[i] = new QLabel(tsConfig);
        *maxima[i] = new QLabel(tsConfig);
        *gauges[i] = new QProgressBar(tsConfig);
        (*gauges[i])->setTextVisible(false);
        (*gauges[i])->setRange(0, 0);
        (*gauges[i])->setMaximum(1);
        (*gauges[i])->setValue(0);
        grid->addWidget(*prices[i], i + 1, 0);
        grid->addWidget(*maxima[i], i + 1, 1);
        grid->addWidget(*gauges[i], i + 1, 2);
    }
    grid->addWidget(new QLabel(U("후불제 서비스로 발송량에 따라 이용 제한이 있을 수 있습니다."), tsConfig), 4, 0, 1, 3);
    labQuotaState = new QLabel(tsConfig);
    labQuotaState->setObjectName(QStringLiteral("labQuotaState"));
    labQuotaState->setWordWrap(true);
    labQuotaState->setStyleSheet(QStringLiteral("color: #b00000"));
    grid->addWidget(labQuotaState, 5, 0, 1, 3);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(U("* 발송 후 응답 받을  전화 번호"), tsConfig));
    auto *numbers = new QHBoxLayout;
    edRtel1 = new QLineEdit(tsConfig);
    edRtel2 = new QLineEdit(tsConfig);
    for (QLineEdit *e : {edRtel1, edRtel2}) {
        e->setMaxLength(14);
        numbers->addWidget(e);
    }
    InstallEnterMovesFocus(this, {edRtel1}); // on to the second number
    auto *account = Button(U("이용자 정보"), tsConfig, "sbConfig");
    numbers->addStretch();
    numbers->addWidget(account);
    layout->addLayout(numbers);
    auto *terms = new QGroupBox(U("Plumavox 메시지 서비스 이용동의"), tsConfig);
    auto *tl = new QVBoxLayout(terms);
    mmYackjung = new QPlainTextEdit(terms);
    mmYackjung->setReadOnly(true);
    cbSms_agree = new QCheckBox(U("서비스 이용에 동의합니다."), terms);
    tl->addWidget(mmYackjung, 1);
    tl->addWidget(cbSms_agree);
    layout->addWidget(terms, 1);
    auto *save = Button(U("환경 적용"), tsConfig, "sbSmsInfo_save");
    layout->addWidget(save, 0, Qt::AlignRight);
    connect(save, &QPushButton::clicked, this, &TfrmSmsMain::SaveConfigClick);
    connect(account, &QPushButton::clicked, this, [this] {
        TfrmSmsConfig dialog(this);
        dialog.exec();
        // The sender boxes are read again only if the dialog was confirmed.
        if (dialog.ok == 1)
            RefreshSenderNumbers();
    });
}

void TfrmSmsMain::StoreConfigPage()
{
    if (!Dm)
        return;
    SmsSettings &s = Dm->SmsSettings;
    s.RTEL[0] = CutToBytes(edRtel1->text(), 20);
    s.RTEL[1] = CutToBytes(edRtel2->text(), 20);
    s.SMS_AGREE = cbSms_agree->isChecked() ? 1 : 0;
}

void TfrmSmsMain::SaveConfigClick()
{
    // Both pages must be stored and saved before RefreshSenderNumbers, which loads Dm->SmsSettings
    // again and would otherwise overwrite what the user has just entered.
    StoreConfigPage();
    StoreCallbackPage();
    if (Dm)
        SaveSmsSettings(Dm->SmsSettings);
    RefreshSenderNumbers();
}

void TfrmSmsMain::RefreshQuota()
{
    // The page can be opened again while a count is still running; the flag keeps that from
    // starting a second one. It is cleared as the first step of the answer.
    if (!Dm || counting_)
        return;
    counting_ = true;
    labQuotaState->setText(U("이번 달 발송 건수를 확인하는 중입니다..."));
    const SmsSettings settings = Dm->SmsSettings;
    const QString smsId = Dm->MessagingAccount.sms_id;
    const QDate today = Now().date();
    const int timeout = serverTimeoutSec;
    const QString server = MessageServerName(settings);
    const QString connection = QStringLiteral("smsquota-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    RunOffGui<QuotaOutcome>(
        this, [=] { return RunQuotaCount(settings, smsId, today, connection, timeout); },
        [this, server](const QuotaOutcome &out) {
            counting_ = false;
            QProgressBar *gauges[3] = {cgSms, cgLms, cgMms};
            // Dm is looked at again because the answer comes later than the question. The count is
            // held to the maximum, since QProgressBar ignores a value outside its range: 120 of
            // 100 would leave the old bar standing instead of a full one.
            for (int i = 0; i < 3; ++i) {
                gauges[i]->setMaximum(qMax(0, Dm ? Dm->MessagingAccount.monthly_max[i] : 0));
                gauges[i]->setValue(qMin(out.counts[i], gauges[i]->maximum()));
            }
            // Said on the page, not in a box: the page is shown often and the send asks again.
            labQuotaState->setText(out.counted ? QString()
                                               : U("메시지 서버 %1 에 연결하지 못해 이번 달 발송 건수를 확인하지 못했습니다.").arg(server));
            // Sent whether or not the server could be counted on.
            Q_EMIT quotaRefreshed();
        });
}

void TfrmSmsMain::RefreshSenderNumbers()
{
    if (!Dm)
        return;
    // Reads the stored settings again, so any entries on the pages that are not yet saved must be
    // saved before this call.
    LoadSmsSettings(Dm->SmsSettings);
    const SmsSettings &s = Dm->SmsSettings;
    cbSendtel->clear();
    cbUrlCallback_tel->clear();
    // A number needs at least 8 characters to be offered, in line with sbSendClick, which refuses
    // a sender with fewer than 8 digits.
    for (const QString &n : s.RTEL)
        if (n.size() > 7) {
            cbSendtel->addItem(n);
            cbUrlCallback_tel->addItem(n);
        }
    if (cbSendtel->count() > 0)
        cbSendtel->setCurrentIndex(0);
    // Set after the items are added, because the first item added to an empty box becomes current
    // and puts its own text into the edit field.
    cbUrlCallback_tel->setEditText(s.autosend_callback_tel);
    for (int i = 0; i < 10; ++i)
        tcExam->setTabText(i, s.EXAMTITLE[i]);
}

// --- Log page ---------------------------------------------------------------------------

void TfrmSmsMain::BuildLog()
{
    auto *layout = new QVBoxLayout(tsLog);
    mmLog = new QPlainTextEdit(tsLog);
    mmLog->setReadOnly(true);
    layout->addWidget(mmLog, 1);
    auto *erase = Button(U("지우기"), tsLog);
    layout->addWidget(erase, 0, Qt::AlignRight);
    connect(erase, &QPushButton::clicked, mmLog, &QPlainTextEdit::clear);
}

// --- Window -----------------------------------------------------------------------------

void TfrmSmsMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Only a show asked for by the program reloads the numbers, the page and the
    // samples.
    if (!event->spontaneous()) {
        ApplyGridFont(rdgResult);
        RefreshSenderNumbers();
        PageChanged(pcSms->currentIndex());
        OpenTextSamples();
        // After the window stands: the question is asked over it.
        if (!draftsOffered_)
            QTimer::singleShot(0, this, [this] {
                if (!draftsOffered_ && !sending_)
                    OfferDrafts();
            });
    }
}

void TfrmSmsMain::PageChanged(int index)
{
    // Leaving the settings or automatic-message page stores both and saves the file.
    QWidget *left = pcSms->widget(page_);
    if (left != pcSms->widget(index) && (left == tsConfig || left == tsCallback)) {
        StoreConfigPage();
        StoreCallbackPage();
        if (Dm)
            SaveSmsSettings(Dm->SmsSettings);
    }
    page_ = index;
    // The quota is counted each time the settings page is shown; the guard in RefreshQuota takes
    // care of quick changes to and fro.
    if (pcSms->widget(index) == tsConfig)
        RefreshQuota();
}

// The order matters. A running batch forbids closing, because sbSendClick still waits on this
// window. Then the user settles unsaved text and may stay. Only when closing is certain are the
// draft dropped, the settings stored and the server connection ended.
void TfrmSmsMain::closeEvent(QCloseEvent *event)
{
    if (sending_) {
        event->ignore();
        return;
    }
    if (HasUnsavedWork() && SettleUnsavedWork() != Settled::Done) {
        event->ignore();
        return;
    }
    // A kept message whose text was wiped in this window goes with it; one kept as it stands
    // stays for the next window.
    if (!draftId_.isEmpty() && (!settled_ || *settled_ != Composed()))
        ForgetDraft();
    // Closing from one of the two settings pages does not change the tab, so the storing is set
    // off by treating the close as a move to the compose page.
    if (pcSms->currentWidget() == tsConfig || pcSms->currentWidget() == tsCallback)
        PageChanged(pcSms->indexOf(tsSms));
    if (Dm)
        Dm->DisconnectMessageServer();
    QWidget::closeEvent(event);
}

// --- Unsent messages --------------------------------------------------------------------

TfrmSmsMain::Composition TfrmSmsMain::Composed() const
{
    // A snapshot of text, title and recipient lines that is compared with a later one to see
    // whether anything changed. The picture, the sender and the reservation are not part of it, so
    // changing only those does not count as new work.
    Composition c{mmData->toPlainText(), edTitle->text(), {}};
    for (const SmsRecipient &r : recipients_)
        c.recipients << RecipientLine(r);
    return c;
}

// Work is unsaved when there is text or a title and it differs from what was last kept or dropped.
// settled_ without a value means that nothing has been settled yet, so any written text counts.
bool TfrmSmsMain::HasUnsavedWork() const
{
    // The rest of a batch under way is work not done: an end now keeps it.
    if (underway_.watch)
        return true;
    const Composition now = Composed();
    // A list of recipients alone is what an opener put there, not something written.
    if (TrimControls(now.text).isEmpty() && now.title.trimmed().isEmpty())
        return false;
    return !settled_ || *settled_ != now;
}

TUnsavedWork::Settled TfrmSmsMain::SettleUnsavedWork()
{
    // Turns the answer into what the caller may do: Done lets the window go, NotSaved and
    // KeptByUser both hold it. Dropping the text also removes a copy kept earlier, so it is not
    // offered again.
    switch (AskSave(U("보내지 않은 메시지가 있습니다. 보관하시겠습니까?\n"
                      "[예] 보관했다가 다음에 메시지 창을 열 때 다시 불러옵니다. 보내지는 않습니다.\n"
                      "[아니요] 메시지를 지웁니다.\n[취소] 계속 씁니다."),
                    this, U("메시지 보관"))) {
    case SaveAnswer::Save:
        // A draft that could not be written keeps the window and the program: nothing is lost.
        return KeepDraft() ? Settled::Done : Settled::NotSaved;
    case SaveAnswer::Drop:
        ForgetDraft();
        return Settled::Done;
    case SaveAnswer::Keep:
        break;
    }
    return Settled::KeptByUser;
}

bool TfrmSmsMain::SaveUnsavedWork()
{
    return KeepDraft();
}

QString TfrmSmsMain::UnsavedWorkName() const
{
    // What was written stays out of the log.
    return U("문자 메시지 (받는 사람 %1 명)").arg(recipients_.size());
}

// Writes the present message into the draft file under this window's id and reports failures
// itself. It serves three situations: a keep asked for by the user, the copies written around a
// batch, and a quit in the middle of one, where the list is reduced first. settle tells whether
// the message now counts as dealt with, so that closing asks no further question.
bool TfrmSmsMain::KeepDraft(bool settle)
{
    // The id is made once and then reused, so later keeps replace the first copy instead of adding
    // another. It is entered in DraftsHeld before the file is written, so no other window can
    // offer the draft in between.
    if (draftId_.isEmpty()) {
        draftId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        DraftsHeld().insert(draftId_);
    }
    SmsDraft d;
    d.id = draftId_;
    d.user = LoginUser();
    d.saved = Now();
    d.title = edTitle->text();
    d.text = mmData->toPlainText();
    d.recipients = recipients_;
    d.maybeQueued = maybeQueued_;
    if (underway_.watch) {
        // Kept in the middle of a batch (a quit): the batch stops here, before another row
        // starts, and the draft holds only the recipients not known to be queued. The row
        // under way, or one the server failed to confirm, may have landed: it is asked about,
        // and looked for in the queue, before it is sent again.
        const QMutexLocker hold(&underway_.watch->lock);
        // Set under the lock that begin takes, so no further row can start once the recipients are
        // being sorted out here.
        underway_.watch->stopped = true;
        const QSet<int> confirmed(underway_.watch->confirmed.cbegin(), underway_.watch->confirmed.cend());
        d.recipients.clear();
        for (int k = 0; k < recipients_.size(); ++k) {
            // The position in the batch, or -1 for a recipient who was left out of it. Those left
            // out stay in the draft with the marks they had. With members 0, 2, 3 and position 1
            // confirmed, row 2 is skipped and rows 0, 1 and 3 are kept.
            const int b = int(underway_.members.indexOf(k));
            if (b >= 0 && confirmed.contains(b))
                continue;
            if (b >= 0 && (b == underway_.watch->inFlight || b == underway_.watch->failed))
                d.maybeQueued.insert(RecipientLine(recipients_.at(k)), underway_.requestTime);
            d.recipients.append(recipients_.at(k));
        }
        // The lock of the watch is still held here, and QMutex is not recursive, so ForgetDraft
        // must not take it.
        if (d.recipients.isEmpty()) {
            // Every one of them is queued: nothing is left to send.
            ForgetDraft();
            return true;
        }
    }
    QString error;
    QString aside;
    const bool kept = smsdraft::Put(d, &error, &aside);
    // Told apart from success or failure: the old file may have been moved even though the new one
    // was then written well.
    if (!aside.isEmpty())
        ShowMessage(BrokenDraftsText(aside), this);
    if (!kept) {
        ShowMessage(U("보내지 않은 메시지를 보관하지 못했습니다.\n%1").arg(error), this);
        return false;
    }
    // The copies around a batch pass false here. They only guard against a crash, and the user has
    // not yet been asked about the message.
    if (settle)
        settled_ = Composed();
    return true;
}

// Removes the file entry and lets go of the id, so a later keep starts a new draft. The message on
// the screen is recorded as settled: after a complete batch the text stays visible, and closing
// asks about it only if it is changed again.
void TfrmSmsMain::ForgetDraft()
{
    if (!draftId_.isEmpty()) {
        smsdraft::Remove(draftId_);
        DraftsHeld().remove(draftId_);
        draftId_.clear();
    }
    settled_ = Composed();
}

QSet<QString> TfrmSmsMain::WaitingDrafts()
{
    const QString user = LoginUser();
    QSet<QString> ids;
    // Uses Load and not Take, so merely looking does not move an unreadable file; that is left to
    // the window that can tell the user.
    for (const SmsDraft &d : smsdraft::Load())
        if (OfferedTo(d, user))
            ids.insert(d.id);
    return ids;
}

// Asks about the drafts in turn until one is loaded, and returns true only then. The others wait
// for a later window, since a window holds one message. An id is struck off among when its draft
// is about to be asked about, whatever the answer, so the caller can pass the rest on without a
// second question.
bool TfrmSmsMain::OfferDrafts(QSet<QString> *among)
{
    // Set before any box is shown: the boxes let events through, and the timer started in
    // showEvent would otherwise ask a second time.
    draftsOffered_ = true;
    const QString user = LoginUser();
    QString error;
    QString aside;
    const QList<SmsDraft> drafts = smsdraft::Take(&error, &aside);
    // A moved file gets one message with its new name; the plain error text is shown only if
    // nothing was moved.
    if (!aside.isEmpty()) {
        ShowMessage(BrokenDraftsText(aside), this);
    } else if (!error.isEmpty()) {
        qWarning("message drafts not read: %s", qUtf8Printable(error));
        ShowMessage(U("보관한 메시지를 읽지 못했습니다.\n%1").arg(error), this);
    }
    for (const SmsDraft &d : drafts) {
        if (!OfferedTo(d, user) || (among && !among->remove(d.id)))
            continue;
        // The question shows at most 60 characters of the text and an ellipsis only if more
        // follows, measured on the trimmed text in both places.
        QString shown = TrimControls(d.text).left(60);
        if (TrimControls(d.text).size() > 60)
            shown += QStringLiteral("…");
        // Esc, or closing the question, is "not now": the message stays kept for a later window.
        const SaveAnswer answer = AskSave(
            U("보내지 않고 보관한 메시지가 있습니다 (%1).\n").arg(d.saved.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                + (d.title.isEmpty() ? QString() : U("제목: %1\n").arg(d.title)) + shown + QLatin1Char('\n')
                + U("받는 사람: %1 명\n\n이 메시지를 불러오시겠습니까?\n[예] 불러옵니다.\n[아니요] 보관한 메시지를 지웁니다.\n"
                    "[취소] 지금은 두고 다음에 다시 묻습니다.")
                      .arg(d.recipients.size()),
            this, U("보관한 메시지"));
        if (answer == SaveAnswer::Keep)
            continue;
        if (answer == SaveAnswer::Drop) {
            smsdraft::Remove(d.id);
            continue;
        }
        mmData->setPlainText(d.text);
        edTitle->setText(d.title);
        // Recipients pass through the usual checks again, so a number no longer accepted or
        // already in the list is left out without a message.
        for (const SmsRecipient &r : d.recipients)
            AddRecipient(r.name, r.number, true);
        // Those whose row of a cut batch may be in the queue are asked about before "보내기"
        // sends them again, as right after the cut.
        for (auto it = d.maybeQueued.cbegin(); it != d.maybeQueued.cend(); ++it)
            maybeQueued_.insert(it.key(), it.value());
        // Taken, it is typed work again, in this window only; the kept copy stays until it is
        // sent or this window's text is dropped, so a crash before that loses nothing.
        draftId_ = d.id;
        DraftsHeld().insert(draftId_);
        settled_.reset();
        pcSms->setCurrentWidget(tsSms);
        return true;
    }
    return false;
}

// --- Samples ----------------------------------------------------------------------------

void TfrmSmsMain::OpenTextSamples()
{
    // The tab bar gives -1 when no tab is current, which is read as the first tab.
    const int tab = qMax(0, tcExam->currentIndex());
    // A tab the server does not give keeps the samples shown under their own tab, and is read
    // by itself once the connection is back: an emptied list would read as a tab with none.
    const auto notGiven = [this, tab] {
        samplesAgain_ = tab;
        // Going back to the tab whose samples are shown would otherwise signal a change and start
        // this function again from inside itself.
        const QSignalBlocker still(tcExam);
        tcExam->setCurrentIndex(samplesShown_);
        Dm->ConnectionAnswers(U("문자 예문을 읽지 못했습니다. 보이는 예문은 그대로 두고, 다시 연결되면 새로 읽습니다."));
    };
    if (!Dm || !Dm->IsDatabaseConnected()) {
        dcgExam->clear();
        return;
    }
    // A lost connection differs from having no database at all: there the list is emptied, here
    // the shown samples stay and the tab is remembered for ConnectionRestored.
    if (Dm->IsConnectionLost()) {
        notGiven();
        return;
    }
    QSqlQuery q(Dm->fdbAddr);
    q.setForwardOnly(true);
    const bool read = ExecBound(q, QStringLiteral("SELECT OID, TITLE, DOC FROM SMSEXAM WHERE TABOID = ? ORDER BY TITLE"),
                                {QStringLiteral("TAB%1").arg(tab)});
    // The rows are gathered apart from the list, which is not touched until the whole read has
    // succeeded. Until then the items belong to nobody else, so the failure path deletes them.
    QList<QListWidgetItem *> items;
    while (read && q.next()) {
        auto *item = new QListWidgetItem(q.value(1).toString() + QLatin1Char('\n') + q.value(2).toString());
        // The shown text joins title and message, so the separate values are kept in the item's
        // data: the key at UserRole for deleting, then title and message for TakeTextSample.
        item->setData(Qt::UserRole, q.value(0));
        item->setData(Qt::UserRole + 1, q.value(1));
        item->setData(Qt::UserRole + 2, q.value(2));
        items << item;
    }
    // next returns false both at the end of the rows and on a failure, so only the error tells a
    // complete list from one that broke off.
    const QSqlError error = q.lastError();
    if (!read || error.isValid()) {
        qDeleteAll(items);
        const QSqlError failure = FailureOn(Dm->fdbAddr, error);
        if (IsLostConnectionError(failure)) {
            ReportDatabaseError(failure);
            notGiven();
        } else {
            ShowMessage(failure.text(), this);
        }
        return;
    }
    // Reached only after a complete read: the tab needs no further attempt, and it becomes the one
    // to go back to if a later tab cannot be read.
    samplesAgain_.reset();
    samplesShown_ = tab;
    dcgExam->clear();
    for (QListWidgetItem *item : std::as_const(items))
        dcgExam->addItem(item);
}

void TfrmSmsMain::TakeTextSample(int row)
{
    // Items of a disabled list could still be taken through a direct call, so sending_ is tested
    // here too; the text must not change during a batch.
    if (sending_ || row < 0 || row >= dcgExam->count())
        return;
    const QListWidgetItem *item = dcgExam->item(row);
    mmData->setPlainText(item->data(Qt::UserRole + 2).toString());
    edTitle->setText(item->data(Qt::UserRole + 1).toString());
}

void TfrmSmsMain::DeleteTextSample(int row)
{
    if (!Dm || row < 0 || row >= dcgExam->count())
        return;
    if (!AskYesNo(U("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구 할 수 없습니다."), this, U("확인")))
        return;
    QSqlQuery q(Dm->fdbAddr_update);
    QSqlError failure;
    // Another PC may be changing the same sample: not waited for past the bound.
    const BoundedChange run = ExecChangeWithinBound(q, Dm->fdbAddr_update, QStringLiteral("DELETE FROM SMSEXAM WHERE OID = ?"),
                                                    {dcgExam->item(row)->data(Qt::UserRole)}, &failure);
    if (run == BoundedChange::Held)
        ShowMessage(RowHeldError(HeldDeed::Delete).text(), this);
    else if (run == BoundedChange::Failed && !ReportDatabaseError(failure))
        ShowMessage(failure.text(), this);
    // The statement is closed before the list is read again. The reading is done after a failure
    // as well, so the list shows what the database really holds.
    q.finish();
    OpenTextSamples();
}

void TfrmSmsMain::LoadPictureSamples()
{
    dcgMmsexam->clear();
    // pictureSamples_ runs parallel to the rows of dcgMmsexam. A file that is skipped is skipped
    // for both, and both are emptied together; otherwise a click would take or delete a different
    // file from the one shown.
    pictureSamples_.clear();
    const QDir folder(MmsSampleFolder());
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!IsPictureName(info.fileName()))
            continue;
        QPixmap pixmap(info.filePath());
        if (pixmap.isNull())
            continue; // an unreadable picture is left out
        // Created with the list as its parent, the item adds itself, so there is no addItem call.
        auto *item = new QListWidgetItem(QIcon(pixmap.scaled(120, 90, Qt::KeepAspectRatio)), info.fileName(), dcgMmsexam);
        Q_UNUSED(item);
        pictureSamples_ << info.filePath();
    }
}

void TfrmSmsMain::TakePictureSample(int row)
{
    if (sending_ || row < 0 || row >= pictureSamples_.size())
        return;
    AttachPicture(pictureSamples_[row]);
}

void TfrmSmsMain::DeletePictureSample(int row)
{
    if (row < 0 || row >= pictureSamples_.size())
        return;
    if (!AskYesNo(U("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구 할 수 없습니다."), this, U("확인")))
        return;
    const QString path = pictureSamples_[row];
    // Only files of the sample folder are deleted.
    if (QFileInfo(path).absolutePath() == QDir(MmsSampleFolder()).absolutePath())
        QFile::remove(path);
    // The folder is read again even if the removal did not succeed, so the rows match the files.
    // The attached picture is dropped as well, because it may be the very file just deleted.
    LoadPictureSamples();
    RemovePicture();
}

bool TfrmSmsMain::SaveSample()
{
    if (!Dm || pcSms->currentWidget() != tsSms)
        return false;
    const QString text = mmData->toPlainText();
    if (text.isEmpty() && picture_.isEmpty()) {
        ShowMessage(U("내용 또는 이미지파일이 없습니다. 내용을 입력해 주세요 "), this);
        mmData->setFocus();
        return false;
    }
    if (edTitle->text().isEmpty() && !text.isEmpty()) {
        ShowMessage(U("제목을 입력해 주세요 "), this);
        edTitle->setFocus();
        return false;
    }
    // Both limits are in CP949 bytes, and the text limit is much lower than the one for sending,
    // so a message that can be sent may still be too long to keep as a sample.
    if (Cp949Length(text) > 250 || Cp949Length(edTitle->text()) > 80) {
        ShowMessage(U("보관할 수 있는 문자는 250 바이트(한글 125자), 제목은 80 바이트까지입니다."), this);
        mmData->setFocus();
        return false;
    }
    if (!FitsCp949(text) || !FitsCp949(edTitle->text())) {
        ShowMessage(U("문자로 보낼 수 없는 글자가 들어 있습니다. 해당 글자를 지우고 다시 보내 주세요."), this);
        return false;
    }
    if (!text.isEmpty()) {
        QSqlError error;
        // Each attempt asks for a new key. The loop goes round once more only if the key was
        // already taken; success clears the error and any other failure keeps it, and both leave
        // at once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QSqlQuery q(Dm->fdbAddr_update);
            if (ExecBound(q,
                          QStringLiteral("INSERT INTO SMSEXAM (OID, USERID, OFFICEID, TABOID, TITLE, EXT1, EXT2, DOC) "
                                         "VALUES (?, NULL, NULL, ?, ?, NULL, NULL, ?)"),
                          {NewRecordOid(), QStringLiteral("TAB%1").arg(qMax(0, tcExam->currentIndex())), edTitle->text(), text})) {
                error = QSqlError();
                break;
            }
            error = FailureOn(Dm->fdbAddr_update, q.lastError());
            // Only a key taken by another PC at the same moment is tried again, on a new key: a
            // lost connection may have kept the first one.
            if (!IsUniqueKeyViolation(error))
                break;
        }
        if (error.isValid()) {
            // ReportDatabaseError comes first, and the plain error text is shown only when it
            // returns false. The early return means that the picture is not copied when the text
            // could not be stored.
            if (!ReportDatabaseError(error))
                ShowMessage(error.text(), this);
            return false;
        }
        OpenTextSamples();
    }
    // Text and picture are stored in different places, the text in the database and the picture as
    // a file in the sample folder. An existing file of that name is left as it is, so a second
    // picture of the same name is not added.
    if (!picture_.isEmpty() && QFileInfo(picture_).isFile()) {
        QDir().mkpath(MmsSampleFolder());
        const QString target = JoinPath(MmsSampleFolder(), QFileInfo(picture_).fileName());
        if (!QFile::exists(target) && QFile::copy(picture_, target))
            LoadPictureSamples();
    }
    return true;
}

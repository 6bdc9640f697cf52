#pragma once
// The message window "휴대폰 문자 메시지 보내기": compose and send, the month's results, the
// automatic messages around calls, the terms and sender numbers, and the send log.
#include "messaging/Unsmsserver.h"

#include "core/ui/Ununsavedwork.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMovie;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabBar;
class QTabWidget;
class QTableView;

// One automatic message's controls on the "자동회신 서비스" page.
struct AutoMessageControls
{
    QCheckBox *box = nullptr;
    QLineEdit *title = nullptr;
    QPlainTextEdit *memo = nullptr;
    QLabel *counter = nullptr;
    QLabel *image = nullptr;
    QString picture; // the group's picture path; empty: none
    QString placeholder; // file of the "System" folder shown without a picture
};

class TfrmSmsMain : public QWidget, public TUnsavedWork
{
    Q_OBJECT
public:
    // Embedded in the main window's panel when `embedded`, else a window of its own.
    explicit TfrmSmsMain(QWidget *owner = nullptr, bool embedded = false);
    ~TfrmSmsMain() override;

    // Adds the recipient when the number's digits are a mobile number (10 to 14 digits
    // starting "01" or "07") and the same name and number are not listed yet; a repeat shows
    // "이미 등록된 번호 입니다" unless quiet. True when it was added.
    bool AddRecipient(const QString &name, const QString &number, bool quiet);
    const QList<SmsRecipient> &Recipients() const { return recipients_; }
    // The list line of a recipient: "%-8s:%-s" or "수신자:%s".
    static QString RecipientLine(const SmsRecipient &r);

    void AttachPicture(const QString &path);
    void RemovePicture();
    QString PicturePath() const { return picture_; }

    void PresetReservation();
    void RefillDays();
    // The reserved time "yyyy-MM-dd HH:mm:00" of the combos, invalid when they name no time.
    QDateTime ReservedTime() const;

    void sbSendClick();
    void SearchResults();
    void RefreshSenderNumbers();
    void RefreshQuota();
    void FillCallbackPage();
    void StoreCallbackPage();
    void StoreConfigPage();
    void ApplyCallbackClick(); // "적용"
    void SaveConfigClick();    // "환경 적용"
    void TakeAutoPicture(int group, const QString &path);
    void RemoveAutoPicture(int group);

    // A message written and not sent is typed work: every way the window or the program ends
    // asks to keep it as a draft or keeps it unasked (a quit signal); it is never sent unasked.
    bool HasUnsavedWork() const override;
    Settled SettleUnsavedWork() override;
    bool SaveUnsavedWork() override;
    QString UnsavedWorkName() const override;
    // Offers the kept messages of the logged-in user that no open window holds (only those of
    // `among`, when given, each taken out of it as it is offered), one by one; the first taken
    // fills the window (text, title, recipients added). Every one offered leaves the file. True
    // when one was taken. Runs at the window's first show unless it ran before.
    bool OfferDrafts(QSet<QString> *among = nullptr);
    // The kept messages waiting to be offered to the logged-in user.
    static QSet<QString> WaitingDrafts();

    // Samples.
    void OpenTextSamples();
    void TakeTextSample(int row);
    void DeleteTextSample(int row);
    void LoadPictureSamples();
    void TakePictureSample(int row);
    void DeletePictureSample(int row);
    bool SaveSample(); // "데이타 저장"

    // The time the window takes as now (tests set it).
    std::function<QDateTime()> clock;
    // How a batch's summary is shown; empty: the modal summary TfrmSmsSendResult.
    std::function<void(int total, int sent, int failed)> showSendResult;
    // Seconds a connect to the message server or the picture upload may take before it is
    // given up (tests shorten it).
    int serverTimeoutSec = 10;

    QTabWidget *pcSms = nullptr;
    QWidget *tsSms = nullptr;
    QWidget *tsResult = nullptr;
    QWidget *tsCallback = nullptr;
    QWidget *tsConfig = nullptr;
    QWidget *tsLog = nullptr;

    // Compose.
    QPlainTextEdit *mmData = nullptr;
    QLabel *labDatacount = nullptr;
    QLineEdit *edTitle = nullptr;
    QLineEdit *edTel = nullptr;
    QListWidget *lbTels = nullptr;
    QLabel *labTel = nullptr;
    QComboBox *cbSendtel = nullptr;
    QRadioButton *rbBalsong = nullptr;
    QRadioButton *rbPro = nullptr;
    QComboBox *cbYear = nullptr;
    QComboBox *cbMonth = nullptr;
    QComboBox *cbDay = nullptr;
    QComboBox *cbSi = nullptr;
    QComboBox *cbBun = nullptr;
    QLabel *labJpg = nullptr;
    QLabel *imgJpg = nullptr;
    QPushButton *sbSend = nullptr;
    QPushButton *sbAdd = nullptr;
    QPushButton *sbSave = nullptr;
    QTabWidget *pcSample = nullptr;
    QTabBar *tcExam = nullptr;
    QListWidget *dcgExam = nullptr;
    QListWidget *dcgMmsexam = nullptr;

    // Results.
    QLineEdit *edSubject = nullptr;
    QComboBox *cbResult_year = nullptr;
    QComboBox *cbResult_month = nullptr;
    QPushButton *bcmdOk = nullptr;
    QLabel *labResult_count = nullptr;
    QTableView *rdgResult = nullptr;
    QStandardItemModel *resultModel = nullptr;
    QLabel *labResultCode = nullptr;
    QLabel *labResultDoc = nullptr;
    QPlainTextEdit *mmResultText = nullptr;

    // Automatic messages.
    QCheckBox *cbFirstcall = nullptr;
    QGroupBox *rgAready_seekmode = nullptr;
    QRadioButton *rbSeekContacts = nullptr;
    QRadioButton *rbSeekCalls = nullptr;
    QWidget *pnGugan = nullptr;
    QComboBox *cbFirst_gugan = nullptr;
    QComboBox *cbUrlCallback_tel = nullptr;
    AutoMessageControls autoGroups[3]; // while ringing, after a call, after a missed ring

    // Settings.
    QLabel *labSms = nullptr;
    QLabel *labLms = nullptr;
    QLabel *labMms = nullptr;
    QLabel *labSms_max = nullptr;
    QLabel *labLms_max = nullptr;
    QLabel *labMms_max = nullptr;
    // Says when this month's counts could not be read.
    QLabel *labQuotaState = nullptr;
    QProgressBar *cgSms = nullptr;
    QProgressBar *cgLms = nullptr;
    QProgressBar *cgMms = nullptr;
    QLineEdit *edRtel1 = nullptr;
    QLineEdit *edRtel2 = nullptr;
    QPlainTextEdit *mmYackjung = nullptr;
    QCheckBox *cbSms_agree = nullptr;

    // Send log.
    QPlainTextEdit *mmLog = nullptr;

signals:
    // A results search or a quota refresh has ended (its outcome is on the page).
    void resultsSearched();
    void quotaRefreshed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildCompose();
    void BuildResults();
    void BuildCallback();
    void BuildConfig();
    void BuildLog();
    void PageChanged(int index);
    void DrawRecipients();
    void UpdateCounter();
    void AddClick();
    void ChoosePicture();
    void ShowResultRow();
    void FitResultColumns();
    void SetSending(bool sending);
    QDateTime Now() const;
    QString PickPicture();

    // What a batch under way has done, as far as the window may count on it: a stop reads it
    // under the same lock that the worker takes before each row, so no row starts after the
    // stop unseen, and the one under way is known.
    struct BatchWatch
    {
        QMutex lock;
        bool stopped = false;
        int inFlight = -1;
        int failed = -1;
        QList<int> confirmed;
    };
    struct Underway
    {
        std::shared_ptr<BatchWatch> watch; // null: no batch is being sent
        QList<int> members;                // the batch's rows: their index in recipients_
        QString requestTime;
    };
    Underway underway_;

    QList<SmsRecipient> recipients_;
    // Recipients (by their list line) whose row of a cut batch may have reached the queue,
    // with that batch's request time.
    QHash<QString, QString> maybeQueued_;
    QString picture_;
    QMovie *gif_ = nullptr;
    int page_ = 0;
    bool sending_ = false;
    bool searching_ = false;
    bool counting_ = false;
    QList<QString> pictureSamples_; // paths, in the gallery's order

    // What the compose page holds, to tell typed work from work already dealt with.
    struct Composition
    {
        QString text;
        QString title;
        QStringList recipients;
        bool operator==(const Composition &) const = default;
    };
    Composition Composed() const;
    // Writes the kept copy; `settle`: what the window holds counts as dealt with.
    bool KeepDraft(bool settle = true);
    void ForgetDraft();
    // The composition last sent whole, kept as a draft or dropped at a question; typed work is
    // what differs from it.
    std::optional<Composition> settled_;
    // The kept message this window wrote or took; empty: none.
    QString draftId_;
    bool draftsOffered_ = false;
    // The sample tab the list shows, and the one asked that the server did not give, read once
    // the connection is back.
    int samplesShown_ = 0;
    std::optional<int> samplesAgain_;
};

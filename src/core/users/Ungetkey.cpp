#include "core/platform/ProgramStart.h"
#include "core/users/Ungetkey.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/settings/Undbpath.h"
#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/ui/Unmessage.h"
#include "core/users/Unlogintoken.h"
#include "core/users/Unpassword.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/users/Unstartoptions.h"
#include "core/services/Dayview.h"
#include "core/users/Unuseredit.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/Process.h"
#include "core/ui/Unenterfocus.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QToolButton>
#include <QValidator>

TfrmGetKey *frmGetKey = nullptr;

namespace {

const QString kUserTable = QStringLiteral("USERINFO");
const QString kDbChangeProgram = QStringLiteral("Ferrow_client.exe");
constexpr int kMinLoginBytes = 4;
constexpr int kMaxLoginChars = 16;

std::function<void(TfrmGetKey &)> g_dialogRunner;
std::function<bool()> g_removableProbe;

bool OnRemovableDrive()
{
    return g_removableProbe ? g_removableProbe() : IsProgramOnRemovableBus();
}

void RunDialog(TfrmGetKey &dialog)
{
    if (g_dialogRunner)
        g_dialogRunner(dialog);
    else
        dialog.exec();
}

// A text of a UserSettings field of `size` bytes (NUL included).
QString FieldText(const QVariant &value, int size)
{
    return CutToBytes(value.toString(), size - 1);
}

// Rights are granted only by an explicit "T": a row written outside the program with an
// empty or unknown flag must not turn its user into an administrator.
int RightFlag(const QVariant &value)
{
    return value.toString() == QLatin1String("T") ? 1 : 0;
}

// Typed letters become lower case, as the ids and passwords of the dialog are.
class LowerCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toLower();
        return Acceptable;
    }
};

// Fills a copy of the settings from one USERINFO row, in the order of the record.
void FillFromRow(const QSqlQuery &q, const QString &password, UserSettings &s)
{
    s.logged_in = true;
    s.user_oid = q.value(QStringLiteral("OID")).toString();
    s.officeid = FieldText(q.value(QStringLiteral("OFFICEID")), 23);
    s.user_id = FieldText(q.value(QStringLiteral("USERID")), 23);
    // The row holds only the hash; the stored account keeps the password that passed.
    s.user_pwd = CutToBytes(password, 22);
    s.DUTY = RightFlag(q.value(QStringLiteral("DUTY")));
    s.READOK = RightFlag(q.value(QStringLiteral("READOK")));
    s.WRITEOK = RightFlag(q.value(QStringLiteral("WRITEOK")));
    s.DELETEOK = RightFlag(q.value(QStringLiteral("DELETEOK")));
    s.SHARE = FormatShareText(q.value(QStringLiteral("SHARE")).toString());
    s.name = FieldText(q.value(QStringLiteral("NAME")), 27);
    s.uphon = FieldText(q.value(QStringLiteral("HPHONE")), 17);
    s.addr1 = FieldText(q.value(QStringLiteral("ADD11")), 81);
    s.addr2 = FieldText(q.value(QStringLiteral("ADD12")), 81);
    s.zip = FieldText(q.value(QStringLiteral("ZIP1")), 10);
    s.utel = FieldText(q.value(QStringLiteral("TEL1")), 17);
    s.email = FieldText(q.value(QStringLiteral("EMAIL")), 82);
    s.kphone = FieldText(q.value(QStringLiteral("KPHONE")), 22);
    s.iscid = FieldText(q.value(QStringLiteral("ISCID")), 2);
    s.isctiadmin = FieldText(q.value(QStringLiteral("ISCTIADMIN")), 2);
    s.isrec = FieldText(q.value(QStringLiteral("ISREC")), 2);
    s.isrecread = FieldText(q.value(QStringLiteral("ISRECREAD")), 2);
    s.isrecdel = FieldText(q.value(QStringLiteral("ISRECDEL")), 2);
    if (s.user_id == QLatin1String("admin") && s.name == StockAdminName())
        s.name = QString::fromUtf8("관리자");
}

QString g_lastCheckError;

const QString kHashPrefix = QStringLiteral("pbkdf2-sha256$");

// Whether a typed password passes a row's stored value: our hash, or a clear value that
// older data or a hand edit left in the column (it passes once and is then hashed).
bool PasswordPasses(const QString &password, const QString &stored)
{
    if (stored.startsWith(kHashPrefix))
        return VerifyPassword(password, stored);
    if (stored.isEmpty() || stored.size() != password.size())
        return false;
    ushort diff = 0;
    for (qsizetype i = 0; i < stored.size(); ++i)
        diff |= stored[i].unicode() ^ password[i].unicode();
    return diff == 0;
}

// Runs `work` on a worker thread while the caller's window keeps painting and taking input
// (when `responsive`), else right here: a hash of the real cost takes a noticeable fraction
// of a second.
void RunHashing(bool responsive, const std::function<void()> &work)
{
    if (!responsive) {
        work();
        return;
    }
    QEventLoop loop;
    QThread *worker = QThread::create(work);
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
}

// A failed statement of the check is the database's fault, never a wrong password: a
// connection that went away gets the data module's notice, any other failure (a damaged
// file, missing rights on the table) is told with the engine's words.
LoginResult CheckFailed(const QSqlError &error)
{
    g_lastCheckError = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    ReportDatabaseError(error);
    if (IsLostConnectionError(error))
        Dm->ShowConnectError();
    return LoginResult::DatabaseError;
}

// A hash made with the older, smaller iteration count is replaced by a current one now that
// the password is known. Only the row whose hash was checked changes; a failure leaves the
// old hash, which still verifies.
void UpgradePasswordHash(const QString &oid, const QString &oldHash, const QString &password, bool responsive)
{
    QString newHash;
    RunHashing(responsive, [&] { newHash = HashPassword(password); });
    QSqlQuery q = Dm->fqrTemp();
    if (!q.prepare(QStringLiteral("UPDATE %1 SET USERPWD = ? WHERE OID = ? AND USERPWD = ?").arg(kUserTable)))
        return;
    q.addBindValue(newHash);
    q.addBindValue(oid);
    q.addBindValue(oldHash);
    if (!q.exec())
        ReportDatabaseError(q.lastError());
}

} // namespace

QString StockAdminName()
{
    return QString::fromUtf8("홍길동");
}

void SetLoginDialogRunner(std::function<void(TfrmGetKey &)> runner)
{
    g_dialogRunner = std::move(runner);
}

void SetRemovableDriveProbe(std::function<bool()> probe)
{
    g_removableProbe = std::move(probe);
}

QString LoginDatabaseErrorText()
{
    return g_lastCheckError;
}

QString LoginDatabaseErrorMessage(const QString &detail)
{
    return QString::fromUtf8("데이터베이스 오류로 로그인을 확인할 수 없습니다.\n"
                             "데이터베이스 파일이 손상되었거나, 접근 권한이 없거나, 서버가 응답하지 않습니다.\n\n")
           + detail;
}

bool SaveUserSettingsOrTell(const UserSettings &settings, QWidget *parent)
{
    if (SaveUserSettings(settings))
        return true;
    const QString text = TIniFile::WriteFailureText(TarnwickIniPath());
    if (!text.isEmpty())
        ShowMessage(text, parent);
    return false;
}

namespace {
LoginResult CheckLogin(const QString &userId, const QString &password, UserSettings &settings, bool responsive)
{
    g_lastCheckError.clear();
    if (!Dm || !Dm->ConnectDatabase(true)) {
        if (Dm)
            g_lastCheckError = Dm->LastConnectError;
        return LoginResult::DatabaseError;
    }
    QSqlQuery q(Dm->fdbAddr);
    q.setForwardOnly(true);
    // Values are bound, never spliced: a quote in the id cannot widen the match. The
    // password is not part of the statement at all; each row's hash is verified here.
    if (!q.prepare(QStringLiteral("SELECT * FROM %1 WHERE USERID = ?").arg(kUserTable)))
        return CheckFailed(q.lastError());
    q.addBindValue(userId);
    if (!q.exec())
        return CheckFailed(q.lastError());
    while (q.next()) {
        const QString stored = q.value(QStringLiteral("USERPWD")).toString();
        bool passes = false;
        RunHashing(responsive, [&] { passes = PasswordPasses(password, stored); });
        if (!passes)
            continue;
        UserSettings filled = settings;
        FillFromRow(q, password, filled);
        settings = filled;
        if (PasswordNeedsRehash(stored))
            UpgradePasswordHash(q.value(QStringLiteral("OID")).toString(), stored, password, responsive);
        return LoginResult::Ok;
    }
    if (q.lastError().isValid())
        return CheckFailed(q.lastError());
    return LoginResult::NoMatch;
}
} // namespace

LoginResult LoginCheckResult(const QString &userId, const QString &password, UserSettings &settings)
{
    return CheckLogin(userId, password, settings, false);
}

LoginResult LoginCheckResponsive(const QString &userId, const QString &password, UserSettings &settings)
{
    return CheckLogin(userId, password, settings, true);
}

bool LoginCheck(const QString &userId, const QString &password, UserSettings &settings)
{
    return LoginCheckResult(userId, password, settings) == LoginResult::Ok;
}

bool SaveOwnUserRow(UserSettings settings, OwnRowEnd *end)
{
    const auto ended = [end](OwnRowEnd e) {
        if (end)
            *end = e;
        return e == OwnRowEnd::Saved;
    };
    if (!Dm || !Dm->IsDatabaseConnected())
        return ended(OwnRowEnd::Failed);
    const bool newPassword = !settings.user_pwd.isEmpty();
    QString sql = QStringLiteral("UPDATE %1 SET ").arg(kUserTable);
    if (newPassword)
        sql += QStringLiteral("USERPWD = ?, ");
    sql += QStringLiteral("NAME = ?, HPHONE = ?, ADD11 = ?, ADD12 = ?, ZIP1 = ?, TEL1 = ?, EMAIL = ?, EDATE = ? "
                          "WHERE USERID = ?");
    // The row's change runs in a transaction of its own, so that a change cancelled at the bound
    // is undone whole.
    Dm->fqrTemp();
    QSqlDatabase db = Dm->fdbAddr_update;
    const bool own = db.transaction();
    QSqlQuery q(db);
    const auto fail = [&](const QSqlError &error, bool wasHeld) {
        q.finish();
        if (own)
            db.rollback();
        if (!wasHeld)
            ReportDatabaseError(error);
        return ended(wasHeld ? OwnRowEnd::Held : OwnRowEnd::Failed);
    };
    QVariantList values;
    if (newPassword)
        values << HashPassword(settings.user_pwd);
    values << CutToBytes(settings.name, 40) << CutToBytes(settings.uphon, 26) << CutToBytes(settings.addr1, 120)
           << CutToBytes(settings.addr2, 120) << CutToBytes(settings.zip, 14) << CutToBytes(settings.utel, 28)
           << CutToBytes(settings.email, 80) << QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) << settings.user_id;
    QSqlError failure;
    // The same user's settings saved on another PC, or an administrator's change of this user,
    // may hold the row: not waited for past the bound.
    const BoundedChange run = ExecChangeWithinBound(q, db, sql, values, &failure);
    if (run != BoundedChange::Ran)
        return fail(failure, run == BoundedChange::Held);
    q.finish();
    if (newPassword) {
        // A new password ends the stored logins of every PC, in the same transaction: a password
        // changed while a stored login of the old one still opens the program is not a change.
        // Another PC renewing its stored login holds that row: not waited for past the bound.
        const BoundedChange revoked = ExecChangeWithinBound(
            q, db, QStringLiteral("DELETE FROM LOGINTOKEN WHERE USEROID IN (SELECT OID FROM %1 WHERE USERID = ?)").arg(kUserTable),
            {settings.user_id}, &failure);
        if (revoked != BoundedChange::Ran)
            return fail(failure, revoked == BoundedChange::Held);
        q.finish();
    }
    if (!own)
        return ended(OwnRowEnd::Saved);
    QSqlError error;
    switch (CommitChange(db, &error)) {
    case CommitEnd::Committed:
        return ended(OwnRowEnd::Saved);
    case CommitEnd::Failed:
        ReportDatabaseError(error);
        return ended(OwnRowEnd::Failed);
    case CommitEnd::Uncertain:
        return ended(OwnRowEnd::Uncertain);
    }
    return ended(OwnRowEnd::Failed);
}

namespace {

// The stored login of the file: one hash against LOGINTOKEN, no key derivation. The token
// must be this PC's and its row must still carry the file's id.
bool LoginAsRow(UserSettings &us, const QString &oid);

bool LoginWithStoredToken(UserSettings &us)
{
    if (us.login_token.isEmpty() || us.user_id.isEmpty() || !Dm->ConnectDatabase(true))
        return false;
    const QString oid = LoginTokenOwner(us.login_token, us.user_id);
    return !oid.isEmpty() && LoginAsRow(us, oid);
}

// The main program started again by the companion: the one-time login of the hand-over.
bool LoginWithHandOver(UserSettings &us, const QString &value)
{
    QString token, userId;
    if (!SplitHandOverValue(value, &token, &userId) || !Dm->ConnectDatabase(true))
        return false;
    const QString oid = RedeemHandOverToken(token, userId);
    return !oid.isEmpty() && LoginAsRow(us, oid);
}

// Takes over the identity and rights of the USERINFO row.
bool LoginAsRow(UserSettings &us, const QString &oid)
{
    QSqlQuery q(Dm->fdbAddr);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT * FROM %1 WHERE OID = ?").arg(kUserTable)))
        return false;
    q.addBindValue(oid);
    if (!q.exec() || !q.next())
        return false;
    UserSettings filled = us;
    FillFromRow(q, QString(), filled);
    us = filled;
    return true;
}

// After a login: the file keeps a fresh token when "ID 저장" asks for it (and the program
// does not run from a removable drive), else no stored login at all. The token the file
// held before is forgotten in the database.
void StoreLogin(UserSettings &us, bool keep)
{
    const QString previous = us.login_token;
    us.login_token = keep ? IssueLoginToken(us.user_oid) : QString();
    if (!previous.isEmpty() && previous != us.login_token)
        ForgetLoginToken(previous);
}

} // namespace

bool RunLoginDialog(int attempts)
{
    if (!frmGetKey)
        frmGetKey = new TfrmGetKey;
    frmGetKey->MaxTries = attempts;
    RunDialog(*frmGetKey);
    const bool ok = frmGetKey->LoginOk == 1;
    if (ok) {
        UserSettings &us = Dm->UserSettings;
        // LoginCheck took the id over from the row; the box only says whether to offer it.
        us.show_save_id = frmGetKey->cbSaveid->isChecked() ? 1 : 0;
        // On a removable drive no stored login goes into the file: the drive may be read
        // anywhere, and the next start asks for the password anyway.
        const bool removable = OnRemovableDrive();
        StoreLogin(us, us.show_save_id == 1 && !removable);
        UserSettings stored = us;
        if (removable)
            stored.show_save_pwd = 0;
        SaveUserSettingsOrTell(stored, frmGetKey);
    }
    delete frmGetKey;
    frmGetKey = nullptr;
    return ok;
}

bool RunStartupLogin(const QString &firstParameter)
{
    UserSettings &us = Dm->UserSettings;
    // Nobody is logged in yet: the stored account of the file is only a suggestion.
    us.logged_in = false;
    us.DUTY = us.READOK = us.WRITEOK = us.DELETEOK = 0;
    us.SHARE.clear();
    us.officeid.clear();
    LoadUserSettings(us);

    // The hand-over's one-time login leaves the environment at once: no program started from
    // here inherits it.
    const QString handOver = QString::fromUtf8(qgetenv(HandOverVariable()));
    qunsetenv(HandOverVariable());
    if (ParseStartOptions(firstParameter).todayContained && !handOver.isEmpty() && LoginWithHandOver(us, handOver))
        return true;

    const bool silent = IsLoginSkipped(firstParameter);
    // The file's stored login: a token, or the password an earlier build kept there. That
    // password passes once the old way and is replaced at once (by a token when "ID 저장"
    // is on); one that no longer passes is taken out of the file as well.
    const auto storedLogin = [&us](bool lengthRule) {
        if (!us.login_token.isEmpty())
            return (!lengthRule || Cp949Length(us.user_id) >= kMinLoginBytes) && LoginWithStoredToken(us);
        if (us.user_pwd.isEmpty())
            return false;
        if (lengthRule
            && (Cp949Length(us.user_id) < kMinLoginBytes || Cp949Length(us.user_pwd) < kMinLoginBytes))
            return false;
        const LoginResult result = LoginCheckResult(us.user_id, us.user_pwd, us);
        if (result == LoginResult::DatabaseError)
            return false;
        if (result == LoginResult::Ok)
            StoreLogin(us, us.show_save_id == 1 && !OnRemovableDrive());
        UserSettings stored = us;
        stored.user_pwd.clear();
        SaveUserSettingsOrTell(stored);
        return result == LoginResult::Ok;
    };
    if (silent && storedLogin(false))
        return true;

    if (OnRemovableDrive()) {
        us.show_login_pwd = 1;
        us.show_save_pwd = 0;
        us.user_pwd.clear();
        us.login_token.clear();
    }
    // A silent start whose stored login no longer passes asks, like any other.
    if (silent || us.show_login_pwd == 1)
        return RunLoginDialog(3);
    if (storedLogin(true))
        return true;
    return RunLoginDialog(3);
}

// ---------------------------------------------------------------------------------------
// TfrmGetKey

TfrmGetKey::TfrmGetKey(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmGetKey"));
    setWindowTitle(QString::fromUtf8("프로그램 비밀번호"));
    setFixedSize(355, 280);

    imgBack = new QLabel(this);
    imgBack->setGeometry(0, 0, 355, 280);
    imgBack->setScaledContents(true);
    const QString back = Dm ? GetExeSubPath(QStringLiteral("System"), Dm->Branding.pic_password_batang) : QString();
    if (!back.isEmpty() && QFile::exists(back))
        imgBack->setPixmap(QPixmap(back));

    auto *labId = new QLabel(QStringLiteral("ID"), this);
    labId->setGeometry(70, 118, 70, 22);
    edId = new QLineEdit(this);
    edId->setObjectName(QStringLiteral("edId"));
    edId->setGeometry(140, 118, 140, 22);
    edId->setMaxLength(kMaxLoginChars);
    edId->setValidator(new LowerCaseValidator(edId));

    auto *labPassword = new QLabel(QStringLiteral("PASSWORD"), this);
    labPassword->setGeometry(70, 148, 70, 22);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setGeometry(140, 148, 140, 22);
    edPassword->setMaxLength(kMaxLoginChars);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setValidator(new LowerCaseValidator(edPassword));

    labChecking = new QLabel(QString::fromUtf8("확인 중입니다..."), this);
    labChecking->setObjectName(QStringLiteral("labChecking"));
    labChecking->setGeometry(140, 198, 140, 20);
    labChecking->hide();

    cbSaveid = new QCheckBox(QString::fromUtf8("ID 저장"), this);
    cbSaveid->setObjectName(QStringLiteral("cbSaveid"));
    cbSaveid->setGeometry(140, 178, 140, 22);

    sbGo = new QToolButton(this);
    sbGo->setObjectName(QStringLiteral("sbGo"));
    sbGo->setText(QString::fromUtf8("확인"));
    sbGo->setGeometry(110, 220, 64, 28);
    sbExit = new QToolButton(this);
    sbExit->setObjectName(QStringLiteral("sbExit"));
    sbExit->setText(QString::fromUtf8("종료"));
    sbExit->setGeometry(184, 220, 64, 28);
    sbDbchange = new QToolButton(this);
    sbDbchange->setObjectName(QStringLiteral("sbDbchange"));
    sbDbchange->setGeometry(355 - 40, 6, 34, 34);
    sbDbchange->setIconSize(QSize(30, 30));

    setTabOrder(edId, edPassword);
    setTabOrder(edPassword, cbSaveid);

    InstallEnterMovesFocus(this, {edId});
    edPassword->installEventFilter(this);
    connect(sbGo, &QToolButton::clicked, this, &TfrmGetKey::sbGoClick);
    connect(sbExit, &QToolButton::clicked, this, &TfrmGetKey::sbExitClick);
    connect(sbDbchange, &QToolButton::clicked, this, &TfrmGetKey::sbDbchangeClick);

    TerminateApplication = [] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
}

TfrmGetKey::~TfrmGetKey()
{
    if (frmGetKey == this)
        frmGetKey = nullptr;
}

void TfrmGetKey::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    FormShow();
}

void TfrmGetKey::SetDbChangePicture()
{
    const bool local = Dm->DatabasePathSettings.clientserver_mode == 0;
    DbChangePicture = GetExeSubPath(QStringLiteral("System"),
                                    local ? QStringLiteral("dbpath_local.bmp") : QStringLiteral("dbpath_cs.bmp"));
    const bool hasPicture = QFile::exists(DbChangePicture);
    sbDbchange->setIcon(hasPicture ? QIcon(DbChangePicture) : QIcon());
    // Without the installation's pictures the button still has to say which database is in use.
    sbDbchange->setText(hasPicture ? QString() : (local ? QStringLiteral("L") : QStringLiteral("S")));
}

void TfrmGetKey::FormShow()
{
    LoadDatabasePath(Dm->DatabasePathSettings);
    SetDbChangePicture();
    TryCount = 0;
    if (Dm->UserSettings.show_save_id == 1) {
        edId->setText(Dm->UserSettings.user_id);
        cbSaveid->setChecked(true);
    }
    edId->setFocus();
}

bool TfrmGetKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == edPassword) {
        int key = static_cast<QKeyEvent *>(event)->key();
        edPasswordKeyPress(key);
        if (key == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGetKey::edPasswordKeyPress(int &key)
{
    // Keys that arrive while a check runs are swallowed: the boxes are locked anyway.
    if (Checking) {
        key = 0;
        return;
    }
    if (IsEnterKey(key)) {
        key = 0;
        if (Cp949Length(edId->text()) < kMinLoginBytes || Cp949Length(edPassword->text()) < kMinLoginBytes) {
            ShowMessage(QString::fromUtf8("아이디 및 비밀번호는 최소 4자리 이상입니다"), this);
        } else {
            // The connect (in server mode a wait for the server) and the hash both run off
            // this thread; the dialog says so, keeps painting and answers 종료 at once. Given
            // up meanwhile, the result no longer counts.
            SetChecking(true);
            const bool connected = Dm->ConnectDatabase(true);
            if (Abandoned)
                return;
            LoginResult result = LoginResult::DatabaseError;
            UserSettings checked = Dm->UserSettings;
            if (connected)
                result = LoginCheckResponsive(edId->text().trimmed(), edPassword->text().trimmed(), checked);
            SetChecking(false);
            if (Abandoned)
                return;
            if (connected) {
                if (result == LoginResult::Ok)
                    Dm->UserSettings = checked;
                LoginOk = result == LoginResult::Ok ? 1 : 0;
                if (result == LoginResult::NoMatch)
                    ShowMessage(QString::fromUtf8("등록되지 않은 ID 이거나 비밀번호가 맞지 않습니다"), this);
                else if (result == LoginResult::DatabaseError && !LoginDatabaseErrorText().isEmpty())
                    ShowMessage(LoginDatabaseErrorMessage(LoginDatabaseErrorText()), this);
                if (result != LoginResult::Ok) {
                    edId->clear();
                    edPassword->clear();
                    edId->setFocus();
                    SetDbChangePicture();
                }
            } else {
                edPassword->setFocus();
            }
        }
        ++TryCount;
    }
    if (TryCount >= MaxTries || LoginOk == 1)
        done(LoginOk == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmGetKey::SetChecking(bool on)
{
    Checking = on;
    labChecking->setVisible(on);
    edId->setEnabled(!on);
    edPassword->setEnabled(!on);
    cbSaveid->setEnabled(!on);
    sbGo->setEnabled(!on);
    sbDbchange->setEnabled(!on);
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TfrmGetKey::sbGoClick()
{
    int key = Qt::Key_Return;
    edPasswordKeyPress(key);
}

void TfrmGetKey::sbExitClick()
{
    Abandoned = Checking;
    // A connect waiting for its server ends with the dialog.
    if (Checking && Dm)
        Dm->CancelConnect();
    LoginOk = 0;
    done(QDialog::Rejected);
}

void TfrmGetKey::sbDbchangeClick()
{
    QString program = platform::FindProgram(platform::ProgramFolder(), kDbChangeProgram);
    if (program.isEmpty())
        program = platform::FindProgram(platform::ExecutableFolder(), kDbChangeProgram);
    if (program.isEmpty() || RunProgram(kDbChangeProgram) == 0) {
        ShowMessage(QString::fromUtf8("해당 작업 파일을 찾을 수 없습니다. [Ferrow_client.exe]"), this);
        return;
    }
    SetCurrentDirToExe();
    LoginOk = 0;
    if (TerminateApplication)
        TerminateApplication();
    done(QDialog::Rejected);
}

#pragma once
// Unit Ungetkey: the login. It decides once at start-up as which USERINFO row the program
// runs and copies that row's identity, rights and telephony flags into the data module's
// UserSettings; the same dialog guards the settings dialog. USERINFO.USERPWD holds a
// salted hash (Unpassword), so a password is only ever compared through VerifyPassword;
// the stored account of "Tarnwick.ini" is a login token (Unlogintoken), never the password.
#include "core/settings/Unsettings.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The start-up login decision; true when a user is logged in. firstParameter is the
// program's first command-line parameter: a silent start (IsLoginSkipped) tries the stored
// account and asks only when it no longer passes.
bool RunStartupLogin(const QString &firstParameter);

// Shows the login dialog with `attempts` tries (every caller passes 3); true when a user
// passed the check. The identity and rights of that user are then in Dm->UserSettings.
bool RunLoginDialog(int attempts);

// Outcome of a credential check, for callers that must tell a wrong pair from a database
// that could not answer.
enum class LoginResult { Ok, NoMatch, DatabaseError };

// Looks the pair up in USERINFO and, only when it matches, fills `settings` from the row:
// identity, rights, SHARE, contact data, extension and telephony flags. `user_pwd` gets the
// password that was checked (the row holds only its hash). The first row read whose id
// matches and whose hash verifies decides. A database that cannot be reached gives the
// connection notice and DatabaseError.
LoginResult LoginCheckResult(const QString &userId, const QString &password, UserSettings &settings);
bool LoginCheck(const QString &userId, const QString &password, UserSettings &settings);
// The same check with the hashing on a worker thread; the calling thread's events go on
// meanwhile (the login dialog stays live).
LoginResult LoginCheckResponsive(const QString &userId, const QString &password, UserSettings &settings);
// The database's own text of the last check that ended in DatabaseError, and the message
// the dialog shows for it.
QString LoginDatabaseErrorText();
QString LoginDatabaseErrorMessage(const QString &detail);

// SaveUserSettings that tells the user when the file could not be written.
bool SaveUserSettingsOrTell(const UserSettings &settings, QWidget *parent = nullptr);

// Writes the logged-in user's own USERINFO row (password hash, name, phones, address,
// e-mail, change date), keyed by `user_id`. An empty `user_pwd` leaves the stored password
// alone; a new one revokes the user's stored logins (every PC's token), in the same
// transaction. Failed: the row keeps its old values. Another PC holding the row (its change of it
// not yet committed) is not waited for past the bound: Held, nothing changed. Uncertain: the
// commit's answer was lost with the connection, so the row may hold the new values or the old.
enum class OwnRowEnd { Saved, Failed, Held, Uncertain };
bool SaveOwnUserRow(UserSettings settings, OwnRowEnd *end = nullptr);

// The name a new installation's admin row carries; the login shows it as "관리자".
QString StockAdminName();

class TfrmGetKey : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmGetKey(QWidget *parent = nullptr);
    ~TfrmGetKey() override;

    // 1 after a successful check, else 0.
    std::uint8_t LoginOk = 0;
    // Attempts allowed in this showing; attempts made so far.
    int MaxTries = 3;
    int TryCount = 0;
    // True while a typed pair is being checked (the boxes are locked, labChecking shows).
    bool Checking = false;
    // The picture file sbDbchange shows (the database mode), empty when there is none.
    QString DbChangePicture;
    // How the dialog asks the application to end after starting the database switch;
    // by default the quit is queued, so a running main loop ends once the dialog is gone.
    std::function<void()> TerminateApplication;

    QLabel *imgBack = nullptr;
    QLineEdit *edId = nullptr;
    QLineEdit *edPassword = nullptr;
    QCheckBox *cbSaveid = nullptr;
    QLabel *labChecking = nullptr;
    QToolButton *sbGo = nullptr;
    QToolButton *sbExit = nullptr;
    QToolButton *sbDbchange = nullptr;

    void FormShow();
    // The password's key handler; `key` is a Qt::Key and is set to 0 when the key is swallowed.
    // Enter in the id moves on to the password.
    void edPasswordKeyPress(int &key);
    void sbGoClick();
    void sbExitClick();
    void sbDbchangeClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetDbChangePicture();
    void SetChecking(bool on);
    // 종료 was pressed while a check ran.
    bool Abandoned = false;
};

// The one dialog while RunLoginDialog runs, else null.
extern TfrmGetKey *frmGetKey;

// Seams of the start-up login. The runner shows the dialog (by default modally); the drive
// probe answers whether the program runs from a USB or IEEE 1394 drive (by default
// IsProgramOnRemovableBus). An empty function restores the default.
void SetLoginDialogRunner(std::function<void(TfrmGetKey &)> runner);
void SetRemovableDriveProbe(std::function<bool()> probe);

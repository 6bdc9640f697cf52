#pragma once
// "환경설정": the user's own settings: name, phones, address, password and when it is asked,
// the contact list's start size and look, the captions of the user-defined contact fields
// (table ADDRINFO, written row by row as they are edited), the editor's position, phone
// formatting, start-up options and the backup reminder. The user record changes only when
// "저장" is pressed; then the settings file and the user's own USERINFO row are written.
#include <QDialog>

#include <functional>
#include <memory>

class DataSetModel;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class SqlDataSet;
struct UserSettings;

// The administrator's default password: what RESETPWD gives the admin row back. It lives in
// section RUN_MODE of "Tarnwick.ini", key admin_default_password, so an installation can
// choose its own.
QString AdminDefaultPassword();

// The password rule of the dialog: empty when the pair is acceptable, else the message.
// adminDefault is the password the reset option restores, which needs no digit.
QString CheckNewPassword(const QString &password, const QString &confirmation, const QString &adminDefault);

class TfrmConfig : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConfig(UserSettings &settings, QWidget *owner = nullptr);
    ~TfrmConfig() override;

    QTabWidget *pcPage = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *tsField = nullptr;
    QWidget *TabSheet5 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *tbBackup = nullptr;

    QLineEdit *edName = nullptr;
    QLineEdit *edUtel = nullptr;
    QLineEdit *edUphon = nullptr;
    QLineEdit *edWww = nullptr;
    QLineEdit *edEmail = nullptr;
    QLineEdit *edZip = nullptr;
    QLineEdit *edAddr1 = nullptr;
    QLineEdit *edAddr2 = nullptr;
    QPushButton *sbAddrhome = nullptr;
    QComboBox *cbMaxlist = nullptr;
    QLabel *labId = nullptr;
    QLineEdit *edUserpassword = nullptr;
    QLineEdit *edUserpassword2 = nullptr;
    QCheckBox *cbLoginPwdchk = nullptr;
    QCheckBox *cbConfigPwdchk = nullptr;

    QTableView *dgField = nullptr;

    QRadioButton *rgZipmode[2] = {};
    QRadioButton *rgPrnlabel_default[3] = {};
    QPushButton *swatches[12] = {}; // name, relation, office, mobile, home, office phone; text then background
    QFontComboBox *fcbFont = nullptr;
    QComboBox *cbFsize = nullptr;
    QCheckBox *ckFontbold = nullptr;
    QLabel *lbFontex = nullptr;
    QRadioButton *rgForm_edit_position[3] = {};
    QCheckBox *cbAutotel = nullptr;
    QComboBox *cbDdd = nullptr;
    QRadioButton *rgNewpoint[2] = {};
    QCheckBox *cbIs_daily_tidewatch_show = nullptr;
    QCheckBox *cbDdname_autoadd = nullptr;

    QCheckBox *cbAutoupgrade = nullptr;
    QCheckBox *cbNotice = nullptr;
    QComboBox *cbBackupdays = nullptr;

    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdCancel = nullptr;

    // Fills the controls once, on the first showing.
    void FormShow();
    void LoadControls();
    void OpenFieldTitles();
    void CloseFieldTitles();
    void bcmdSaveClick();
    void sbAddrhomeClick();
    void dgFieldDblClick(int row);
    void GetTextcolor(int swatch);
    void cbFsizeChange();
    // The caption page's dataset, while the page is open.
    SqlDataSet *FieldTitles() const { return fqrField_.get(); }

    // Tests replace the input of a new caption and the colour dialog.
    static void SetCaptionInput(std::function<bool(const QString &current, QString &entered)> input);
    static void SetColourChooser(std::function<bool(int current, int &chosen)> chooser);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    int SwatchColour(int i) const;
    void SetSwatchColour(int i, int bgr);

    UserSettings &settings_;
    std::unique_ptr<SqlDataSet> fqrField_;
    std::unique_ptr<DataSetModel> fieldModel_;
    int colours_[12] = {};
    bool loaded_ = false;
};

// The openers' road: the settings gate (a login when show_config_pwd is 1), the dialog on
// the chosen page, and the captions reloaded afterwards. False when the gate refused.
bool RunConfigDialog(QWidget *owner, bool captionsPage);

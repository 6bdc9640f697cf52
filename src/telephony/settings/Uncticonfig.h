#pragma once
// The telephony settings dialog "CTI 환경설정": every telephony setting of this PC
// (".\system\cti.ini") on its pages, the office's trunk numbers (table PHONELIST) and, in the
// installer mode, the installation's IP-PBX logins ("System\cti_defaultinfo.ini"). The main
// menu opens it while the telephony link is stopped and starts the link again afterwards.
#include "core/services/Telephony.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class DataSetModel;
class DbLineEdit;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class SqlDataSet;
struct UserSettings;

// The installer mode: the program's first parameter is the installer switch ("QUENDA", in
// any case) and the logged-in user is an administrator.
bool CtiInstallerMode(const QStringList &arguments, const UserSettings &user);

// An address as the settings need it: an IPv4 or IPv6 address, or a host name.
bool IsSettingsAddress(const QString &text);
// A port as the settings need it: a number from 1 to 65535.
bool IsSettingsPort(const QString &text);

// 1 once the dialog saved (the IP phone sends its volumes again); the main window resets it.
int &CtiSettingsChangedMark();

class TfrmCtiConfig : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCtiConfig(QWidget *owner, bool installerMode);
    ~TfrmCtiConfig() override;

    // Pages of pcCticonfig.
    QTabWidget *pcCticonfig = nullptr;
    QWidget *tsBase = nullptr, *tsDevice = nullptr, *tsMoimstone = nullptr, *tsMypbx = nullptr,
            *tsRecord = nullptr, *tsAutoanswer = nullptr, *tsPhonelist = nullptr, *tsEtc = nullptr;

    // "기본환경".
    QComboBox *cbDdd = nullptr;
    QLineEdit *edKeyphoneno = nullptr;
    QLineEdit *edCtimainip = nullptr;
    QLineEdit *edCtimainport = nullptr;
    QCheckBox *cbCtipublic = nullptr;
    QCheckBox *cbCtiipauto = nullptr;
    QGroupBox *gbCidmode = nullptr;
    QRadioButton *rbCidmode[3] = {};
    QLineEdit *edCallme = nullptr;
    QCheckBox *cbIn2inskip = nullptr;
    QCheckBox *cbSavectiinfo = nullptr;

    // "수신장치".
    QRadioButton *rbNone = nullptr;
    QRadioButton *rbMoimstone = nullptr;
    QRadioButton *rbVoip_mypbx = nullptr;
    QLabel *labModel = nullptr;
    QCheckBox *cbAutorun = nullptr;
    QCheckBox *cbInsound = nullptr;
    QLabel *labInsound_found = nullptr;
    QLabel *labInsound_notfound = nullptr;
    QToolButton *sbSound_find = nullptr;
    QToolButton *sbSound_notfind = nullptr;
    QPushButton *sbKtline = nullptr;
    QPushButton *sbKtcidinfo = nullptr;

    // "모임스톤".
    QLineEdit *edVoipip = nullptr;
    QLineEdit *edVoipport = nullptr;
    QLineEdit *edVoipid = nullptr;
    QLineEdit *edVoippassword = nullptr;
    QGroupBox *rgModel = nullptr;
    QRadioButton *rbModel[2] = {};
    QSlider *rsbRingtone = nullptr, *rsbHandset_vol = nullptr, *rsbHeadset_vol = nullptr, *rsbSpeaker_vol = nullptr,
            *rsbHandset_mic = nullptr, *rsbHeadset_mic = nullptr, *rsbSpeaker_mic = nullptr;
    QLineEdit *edCfa_number = nullptr;
    QCheckBox *cbPhoneview = nullptr;
    QToolButton *sbHandset = nullptr;
    QToolButton *sbHeadset = nullptr;
    QPushButton *sbSeek_moimstones = nullptr;

    // "IP-PBX".
    QLineEdit *edMypbxIp = nullptr;
    QLineEdit *edMypbxport = nullptr;
    QLineEdit *edMypbxId = nullptr;
    QLineEdit *edMypbxPassword = nullptr;
    QFrame *pnMypbx_info = nullptr;
    QLineEdit *edMypbxFtpPort = nullptr;
    QLineEdit *edMypbxFtpId = nullptr;
    QLineEdit *edMypbxFtpPassword = nullptr;

    // "통화녹음".
    QCheckBox *cbAutorecording = nullptr;
    QComboBox *cbSkiptime = nullptr;
    QLineEdit *edRecpath = nullptr;
    QToolButton *sbRecpath = nullptr;
    QRadioButton *rbNetdir = nullptr;
    QRadioButton *rbFtpdir = nullptr;
    QFrame *pnFtpdir = nullptr;
    QLineEdit *edFtpdir_ip = nullptr, *edFtpdir_port = nullptr, *edFtpdir_id = nullptr, *edFtpdir_pwd = nullptr,
              *edFtpdir_url = nullptr;
    QLabel *labPlayer = nullptr;
    QToolButton *sbPlayer = nullptr;
    QCheckBox *cbMydowndelete = nullptr;
    QPlainTextEdit *mmRecord_checkup = nullptr;
    QCheckBox *cbRecord_checkup = nullptr;

    // "폰리스트".
    SqlDataSet *fqrPhonelist = nullptr;
    DataSetModel *dsPhonelist = nullptr;
    QTableView *rdgCti = nullptr;
    DbLineEdit *dbePhone = nullptr;
    DbLineEdit *dbeCalltitle = nullptr;
    QPushButton *sbPhoneAppend = nullptr;
    QPushButton *sbPhoneDelete = nullptr;
    QPushButton *sbPhoneSave = nullptr;

    // "기타".
    QComboBox *cbMainFontname = nullptr;
    QSpinBox *seMainFontsize = nullptr;
    QCheckBox *cbMainFontbold = nullptr;
    QLabel *mmledTel = nullptr;
    QComboBox *cbSubFontname = nullptr;
    QSpinBox *seSubFontsize = nullptr;
    QCheckBox *cbSubFontbold = nullptr;
    QLabel *labTrunknumtitle = nullptr;
    QGroupBox *rgPopup_mode = nullptr;
    QRadioButton *rbPopup_mode[3] = {};
    QGroupBox *rgManinfo = nullptr;
    QRadioButton *rbManinfo[2] = {};
    QComboBox *cbViewtimes = nullptr;

    // Bottom.
    QLabel *labMyip = nullptr;
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdCancel = nullptr;

    CtiSettings Settings;     // what the dialog loaded and, after a save, what it wrote
    int ChosenKind = 0;       // the device kind chosen in the dialog
    bool InstallerMode = false;
    int cti_use_record = 0;   // the recording notice was acknowledged (not kept in cti.ini)

    void FormShow();
    // Shows and hides the pages for a device kind (also on every device button).
    void ArrangePages(int kind);
    // False when a check refused the save (nothing was written then).
    bool bcmdSaveClick();
    void bcmdCancelClick();
    void sbKtlineClick();
    // "폰 검색": the phone search on the port typed here; the chosen phone's address and
    // extension fill their boxes.
    void sbSeek_moimstonesClick();
    // The phone list page.
    void OpenPhonelist();
    void ClosePhonelist();
    void sbPhoneAppendClick();
    void sbPhoneDeleteClick();
    bool sbPhoneSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *BuildBasePage();
    QWidget *BuildDevicePage();
    QWidget *BuildMoimstonePage();
    QWidget *BuildMypbxPage();
    QWidget *BuildRecordPage();
    QWidget *BuildPhonelistPage();
    QWidget *BuildEtcPage();
    void ShowSettings();
    void CopyToSettings(CtiSettings &s) const;
    bool Validate();
    void ShowFonts();
    void PhonelistStateChange();
    bool PhonelistChanging() const;
    void ChooseSound(QLabel *label, const QString &start);

    bool showing_ = false;
    bool formShown_ = false;
};

// Registers the dialog as the main window's telephony settings item (nnCticonfig).
void RegisterCtiConfigDialog();
// The menu item's work: stop the link, the dialog, then the trunk table, the panel and the
// link afresh.
void OpenCtiConfig(QWidget *owner);

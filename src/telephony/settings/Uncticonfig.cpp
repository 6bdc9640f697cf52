/*
 * Runs the dialog in which the telephony settings are edited. The constructor only builds the
 * pages; the first show loads the stored values into Settings, fills the controls and shows the
 * pages that suit ChosenKind. Saving checks addresses and ports, copies the controls into
 * Settings, writes the file and then hands the result to the running program. The phone list page
 * stands apart: it edits the PHONELIST table directly through a data set that opens when its tab
 * is entered and closes when it is left. OpenCtiConfig stops telephony before the dialog and
 * starts it again afterwards.
 */
#include "telephony/settings/Uncticonfig.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/services/Telephony.h"
#include "core/data/Unrecordoid.h"
#include "core/platform/ProgramStart.h"
#include "core/platform/SingleInstance.h"
#include "core/settings/Unpathfunction.h"
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unlistwindow.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Undbedit.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "core/users/Unrights.h"
#include "telephony/ctiserver/Unctiserver.h"
#include "telephony/engine/Unctidevices.h"
#include "telephony/settings/Unctisettings.h"
#include "telephony/ipphone/Unipphonelink.h"
#include "telephony/ipphone/Unphonediscovery.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"
#include "core/ui/Ungridlook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The empty first entry lets the user choose no area code. The box that shows this list is
// editable, so other codes can be typed.
const char *const kDdds[] = {"", "02", "031", "032", "033", "041", "042", "043", "051", "052",
                             "053", "054", "055", "061", "062", "063", "064", "070"};
// These texts are compared exactly with the stored setting, so a stored "3" does not find "3.0".
// Changing the spelling here would stop existing settings from being selected.
const char *const kSkipTimes[] = {"1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"};
const char *const kViewTimes[] = {"10", "12", "14", "16", "18", "20", "25", "30"};

// The object name is set along with the widget so that it can be found by name. A maxLength of 0
// or less leaves Qt's own limit in place.
QLineEdit *Edit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QCheckBox *Check(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QRadioButton *Radio(QWidget *parent, const char *name, const QString &caption)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

// The slider holds values to 0 to 10: a stored 15 is shown as 10, and the next save writes 10.
QSlider *Volume(QWidget *parent, const char *name)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, 10);
    return s;
}

// Empty or unreadable text gives 0, so callers cannot tell it from a typed 0.
int Decimal(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The index of the item with that text; -1 when none has it.
int ItemOf(const QComboBox *box, const QString &text)
{
    // The comparison is exact and tells capitals apart. Callers pass the -1 straight to
    // setCurrentIndex, which then selects nothing.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text)
            return i;
    return -1;
}

void Password(QLineEdit *e)
{
    e->setEchoMode(QLineEdit::Password);
}

} // namespace

// Both conditions are needed: the first argument after the program name, in any letter case, and
// administrator rights for the user. The size test comes first so that at(1) is in range.
bool CtiInstallerMode(const QStringList &arguments, const UserSettings &user)
{
    return arguments.size() > 1 && arguments.at(1).toUpper() == QLatin1String("QUENDA") &&
           Rights::Of(user).Administrator();
}

// The text is sorted by its characters and then judged by one rule only: digits and dots must be
// an IPv4 address, a colon means IPv6, and the rest must be a host name. Surrounding blanks are
// ignored, and empty text or more than 253 characters is refused.
bool IsSettingsAddress(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 253)
        return false;
    // Digits and dots are settled here and do not fall through, because the host pattern below
    // would take a mistyped address, such as four groups with a 300 among them, for a name.
    static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
    if (dotted.match(t).hasMatch())
        return !QHostAddress(t).isNull() && QHostAddress(t).protocol() == QAbstractSocket::IPv4Protocol;
    // A name with a port behind a colon fails here as well, since it is no IPv6 address; ports
    // have their own boxes.
    if (t.contains(u':'))
        return !QHostAddress(t).isNull();
    // Each label has 1 to 63 characters (1 + 61 + 1) and neither begins nor ends with a hyphen:
    // "pbx-1.local" passes, "-pbx" and "pbx..local" do not.
    static const QRegularExpression host(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return host.match(t).hasMatch();
}

// Accepts 1 to 65535 with blanks around it; "0", "65536", "50a" and empty text are refused.
// Callers that allow an empty box must test for it first.
bool IsSettingsPort(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= 1 && v <= 65535;
}

// One mark for the whole process, returned by reference so that callers can both read and set it.
// It starts at 0 and a successful save sets it to 1.
int &CtiSettingsChangedMark()
{
    static int mark = 0;
    return mark;
}

// Only widgets are made here and no settings are read; FormShow fills them at the first show. The
// pages are built before the tabs are added, and the tab handler relies on the phone list's data
// set being there.
TfrmCtiConfig::TfrmCtiConfig(QWidget *owner, bool installerMode) : QDialog(owner), InstallerMode(installerMode)
{
    setObjectName(QStringLiteral("frmCtiConfig"));
    setWindowTitle(U("CTI 환경설정"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(640, 560);

    pcCticonfig = new QTabWidget(this);
    pcCticonfig->setObjectName(QStringLiteral("pcCticonfig"));
    tsBase = BuildBasePage();
    tsDevice = BuildDevicePage();
    tsMoimstone = BuildMoimstonePage();
    tsMypbx = BuildMypbxPage();
    tsRecord = BuildRecordPage();
    tsAutoanswer = new QWidget(this);
    tsAutoanswer->setObjectName(QStringLiteral("tsAutoanswer"));
    tsPhonelist = BuildPhonelistPage();
    tsEtc = BuildEtcPage();
    pcCticonfig->addTab(tsBase, U("기본환경"));
    pcCticonfig->addTab(tsDevice, U("수신장치"));
    pcCticonfig->addTab(tsMoimstone, U("모임스톤"));
    pcCticonfig->addTab(tsMypbx, U("IP-PBX"));
    pcCticonfig->addTab(tsRecord, U("통화녹음"));
    pcCticonfig->addTab(tsAutoanswer, U("자동 응답"));
    pcCticonfig->addTab(tsPhonelist, U("폰리스트"));
    pcCticonfig->addTab(tsEtc, U("기타"));
    // The automatic answer page has nothing to set.
    pcCticonfig->setTabVisible(pcCticonfig->indexOf(tsAutoanswer), false);
    // Connected after the tabs are added, so the page change caused by the first addTab does not
    // reach it. Leaving the phone list closes its data set, which may first ask about an unsaved
    // row.
    connect(pcCticonfig, &QTabWidget::currentChanged, this, [this](int index) {
        if (pcCticonfig->widget(index) == tsPhonelist)
            OpenPhonelist();
        else
            ClosePhonelist();
    });

    labMyip = new QLabel(this);
    labMyip->setObjectName(QStringLiteral("labMyip"));
    bcmdSave = new QPushButton(U("저장"), this);
    bcmdSave->setObjectName(QStringLiteral("bcmdSave"));
    bcmdCancel = new QPushButton(U("취소"), this);
    bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    // Without this, Enter in an edit field could press one of these buttons and end the dialog.
    for (QPushButton *b : {bcmdSave, bcmdCancel})
        b->setAutoDefault(false);
    // The dialog closes only when the save succeeded; after a refused value or a failed write it
    // stays open with the input intact.
    connect(bcmdSave, &QPushButton::clicked, this, [this] {
        if (bcmdSaveClick())
            accept();
    });
    connect(bcmdCancel, &QPushButton::clicked, this, &TfrmCtiConfig::bcmdCancelClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcCticonfig, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(labMyip);
    bottom->addStretch(1);
    bottom->addWidget(bcmdSave);
    bottom->addWidget(bcmdCancel);
    layout->addLayout(bottom);
}

TfrmCtiConfig::~TfrmCtiConfig() = default;

// ---------------------------------------------------------------- pages

QWidget *TfrmCtiConfig::BuildBasePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsBase"));
    cbDdd = new QComboBox(page);
    cbDdd->setObjectName(QStringLiteral("cbDdd"));
    cbDdd->setEditable(true);
    for (const char *d : kDdds)
        cbDdd->addItem(QLatin1String(d));
    // The line edit exists only once the box is editable, so this must stay after setEditable.
    cbDdd->lineEdit()->setMaxLength(4);
    edKeyphoneno = Edit(page, "edKeyphoneno", 14);
    edCtimainip = Edit(page, "edCtimainip", 40);
    edCtimainport = Edit(page, "edCtimainport", 20);
    cbCtipublic = Check(page, "cbCtipublic", U("현재 PC에 발신자확인 장치가 연결 되었으며,  다른 PC 에서도 함께 공유하여 사용하도록 허용함"));
    cbCtiipauto = Check(page, "cbCtiipauto", U("프로그램 시작시 장치가 연결된 PC와 자동연결"));
    gbCidmode = new QGroupBox(U("( 응답 방법 )"), page);
    gbCidmode->setObjectName(QStringLiteral("gbCidmode"));
    auto *cid = new QVBoxLayout(gbCidmode);
    const char *const cidCaptions[] = {"본인 내선/직통 번호만 응답", "모든 내선/직통 번호에 응답", "모두 응답 하지 않음"};
    for (int i = 0; i < 3; ++i) {
        // The position in the array is the stored cti_keyphone_cid_mode, so the captions must keep
        // their order. The name given here is replaced at once by a numbered one.
        rbCidmode[i] = Radio(gbCidmode, "rbCidmode", U(cidCaptions[i]));
        rbCidmode[i]->setObjectName(QStringLiteral("rbCidmode%1").arg(i));
        cid->addWidget(rbCidmode[i]);
    }
    edCallme = Edit(page, "edCallme", 4);
    cbIn2inskip = Check(page, "cbIn2inskip", U("내선 <-> 내선 기록은 저장하지 않음 ( 기본값 : O)"));
    cbSavectiinfo = Check(page, "cbSavectiinfo", U("발신자 정보를 저장합니다. ( 기본값: O )"));

    auto *form = new QFormLayout;
    form->addRow(U("지역번호 (DDD)"), cbDdd);
    form->addRow(U("070 전화번호"), edKeyphoneno);
    auto *server = new QHBoxLayout;
    server->addWidget(edCtimainip, 3);
    server->addWidget(new QLabel(U("포트"), page));
    server->addWidget(edCtimainport, 1);
    form->addRow(U("장치 연결 PC"), server);
    form->addRow(U("당겨 받기"), edCallme);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(cbCtipublic);
    layout->addWidget(cbCtiipauto);
    layout->addWidget(gbCidmode);
    layout->addWidget(cbIn2inskip);
    layout->addWidget(cbSavectiinfo);
    layout->addStretch(1);

    // Sharing this PC's device and connecting to another PC exclude each other. The handlers
    // listen to clicked, which setChecked does not emit, so filling the page or clearing the other
    // box does not set them off.
    connect(cbCtipublic, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            cbCtiipauto->setChecked(false);
    });
    connect(cbCtiipauto, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            cbCtipublic->setChecked(false);
            // A PC that connects to another one's device does not store the caller information by
            // default; the user can still tick it again afterwards.
            cbSavectiinfo->setChecked(false);
        }
    });
    return page;
}

QWidget *TfrmCtiConfig::BuildDevicePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsDevice"));
    rbNone = Radio(page, "rbNone", U("사용 안함"));
    rbMoimstone = Radio(page, "rbMoimstone", U("Kestrelon 인터넷전화 (IP폰)"));
    rbVoip_mypbx = Radio(page, "rbVoip_mypbx", U("Kestrelon 인터넷전화 (PBX)"));
    // The property carries the device kind that is stored as device_offset, so one handler serves
    // the three buttons.
    rbNone->setProperty("kind", 0);
    rbMoimstone->setProperty("kind", 13);
    rbVoip_mypbx->setProperty("kind", 16);
    for (QRadioButton *r : {rbNone, rbMoimstone, rbVoip_mypbx}) {
        // Only a real click changes ChosenKind. FormShow checks the buttons by program, and a
        // stored kind without a button is therefore not overwritten.
        connect(r, &QRadioButton::clicked, this, [this, r] {
            ChosenKind = r->property("kind").toInt();
            ArrangePages(ChosenKind);
        });
    }
    labModel = new QLabel(page);
    labModel->setObjectName(QStringLiteral("labModel"));
    cbAutorun = Check(page, "cbAutorun", U("프로그램 시작시 수신 확인 장치를 사용함"));
    cbInsound = Check(page, "cbInsound", U("수신 전화 알림음 사용함 ( *.wav )"));
    labInsound_found = new QLabel(page);
    labInsound_found->setObjectName(QStringLiteral("labInsound_found"));
    labInsound_notfound = new QLabel(page);
    labInsound_notfound->setObjectName(QStringLiteral("labInsound_notfound"));
    // Paths and the device's model are shown as they are; plain text keeps a name with angle
    // brackets from being taken for markup.
    for (QLabel *l : {labModel, labInsound_found, labInsound_notfound})
        l->setTextFormat(Qt::PlainText);
    sbSound_find = new QToolButton(page);
    sbSound_find->setObjectName(QStringLiteral("sbSound_find"));
    sbSound_find->setText(QStringLiteral("..."));
    sbSound_notfind = new QToolButton(page);
    sbSound_notfind->setObjectName(QStringLiteral("sbSound_notfind"));
    sbSound_notfind->setText(QStringLiteral("..."));
    connect(sbSound_find, &QToolButton::clicked, this,
            [this] { ChooseSound(labInsound_found, QStringLiteral("cti_dingdong_00.wav")); });
    connect(sbSound_notfind, &QToolButton::clicked, this,
            [this] { ChooseSound(labInsound_notfound, QStringLiteral("cti_bell_03.wav")); });
    sbKtline = new QPushButton(U("☎  KT PSTN (일반전화) 환경설정"), page);
    sbKtline->setObjectName(QStringLiteral("sbKtline"));
    connect(sbKtline, &QPushButton::clicked, this, &TfrmCtiConfig::sbKtlineClick);
    // The carrier's information page has no address in this system.
    sbKtcidinfo = new QPushButton(U("( KT-OpenAPI 서비스 자세히 알아보기 )"), page);
    sbKtcidinfo->setObjectName(QStringLiteral("sbKtcidinfo"));
    sbKtcidinfo->setEnabled(false);

    auto *layout = new QVBoxLayout(page);
    auto *kinds = new QGroupBox(U("수신 장치"), page);
    auto *kindsLayout = new QVBoxLayout(kinds);
    kindsLayout->addWidget(rbNone);
    kindsLayout->addWidget(rbMoimstone);
    kindsLayout->addWidget(rbVoip_mypbx);
    layout->addWidget(kinds);
    layout->addWidget(labModel);
    layout->addWidget(cbAutorun);
    layout->addWidget(cbInsound);
    auto *sounds = new QGridLayout;
    sounds->addWidget(new QLabel(U("등록자"), page), 0, 0);
    sounds->addWidget(labInsound_found, 0, 1);
    sounds->addWidget(sbSound_find, 0, 2);
    sounds->addWidget(new QLabel(U("미등록자"), page), 1, 0);
    sounds->addWidget(labInsound_notfound, 1, 1);
    sounds->addWidget(sbSound_notfind, 1, 2);
    sounds->setColumnStretch(1, 1);
    layout->addLayout(sounds);
    layout->addWidget(sbKtline);
    layout->addWidget(sbKtcidinfo);
    layout->addStretch(1);
    return page;
}

QWidget *TfrmCtiConfig::BuildMoimstonePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsMoimstone"));
    edVoipip = Edit(page, "edVoipip", 20);
    edVoipport = Edit(page, "edVoipport", 20);
    edVoipid = Edit(page, "edVoipid", 20);
    // Hidden but still filled by ShowSettings and read by CopyToSettings, so the stored id
    // survives a save.
    edVoipid->hide();
    edVoippassword = Edit(page, "edVoippassword", 20);
    Password(edVoippassword);
    rgModel = new QGroupBox(U("모델"), page);
    rgModel->setObjectName(QStringLiteral("rgModel"));
    auto *model = new QHBoxLayout(rgModel);
    rbModel[0] = Radio(rgModel, "rbModel0", U("기본"));
    rbModel[1] = Radio(rgModel, "rbModel1", U("녹취"));
    model->addWidget(rbModel[0]);
    model->addWidget(rbModel[1]);
    rsbRingtone = Volume(page, "rsbRingtone");
    rsbHandset_vol = Volume(page, "rsbHandset_vol");
    rsbHeadset_vol = Volume(page, "rsbHeadset_vol");
    rsbSpeaker_vol = Volume(page, "rsbSpeaker_vol");
    rsbHandset_mic = Volume(page, "rsbHandset_mic");
    rsbHeadset_mic = Volume(page, "rsbHeadset_mic");
    rsbSpeaker_mic = Volume(page, "rsbSpeaker_mic");
    edCfa_number = Edit(page, "edCfa_number", 20);
    cbPhoneview = Check(page, "cbPhoneview", U("폰 이미지 보이기"));
    sbHandset = new QToolButton(page);
    sbHandset->setObjectName(QStringLiteral("sbHandset"));
    sbHandset->setText(U("핸드셋"));
    sbHandset->setCheckable(true);
    // The two earpiece buttons only show the stored mode. They are disabled, and CopyToSettings
    // does not write that setting.
    sbHandset->setEnabled(false);
    sbHeadset = new QToolButton(page);
    sbHeadset->setObjectName(QStringLiteral("sbHeadset"));
    sbHeadset->setText(U("헤드셋"));
    sbHeadset->setCheckable(true);
    sbHeadset->setEnabled(false);
    sbHeadset->hide();
    sbSeek_moimstones = new QPushButton(U("폰 검색"), page);
    sbSeek_moimstones->setObjectName(QStringLiteral("sbSeek_moimstones"));
    sbSeek_moimstones->setAutoDefault(false);
    connect(sbSeek_moimstones, &QPushButton::clicked, this, &TfrmCtiConfig::sbSeek_moimstonesClick);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("IP"), edVoipip);
    form->addRow(U("포트"), edVoipport);
    form->addRow(U("비밀번호"), edVoippassword);
    form->addRow(U("착신 전환 번호"), edCfa_number);
    form->addRow(U("벨 소리"), rsbRingtone);
    form->addRow(U("핸드셋 볼륨"), rsbHandset_vol);
    form->addRow(U("헤드셋 볼륨"), rsbHeadset_vol);
    form->addRow(U("스피커 볼륨"), rsbSpeaker_vol);
    form->addRow(U("핸드셋 마이크"), rsbHandset_mic);
    form->addRow(U("헤드셋 마이크"), rsbHeadset_mic);
    form->addRow(U("스피커 마이크"), rsbSpeaker_mic);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(rgModel);
    auto *row = new QHBoxLayout;
    row->addWidget(cbPhoneview);
    row->addWidget(sbHandset);
    row->addWidget(sbHeadset);
    row->addStretch(1);
    row->addWidget(sbSeek_moimstones);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

QWidget *TfrmCtiConfig::BuildMypbxPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsMypbx"));
    edMypbxIp = Edit(page, "edMypbxIp", 40);
    edMypbxport = Edit(page, "edMypbxport", 20);
    edMypbxId = Edit(page, "edMypbxId", 20);
    edMypbxPassword = Edit(page, "edMypbxPassword", 20);
    Password(edMypbxPassword);
    // The FTP fields are children of this frame, so FormShow hides or shows them together. Outside
    // installer mode they are hidden but still loaded, and a save writes the same values back.
    pnMypbx_info = new QFrame(page);
    pnMypbx_info->setObjectName(QStringLiteral("pnMypbx_info"));
    edMypbxFtpPort = Edit(pnMypbx_info, "edMypbxFtpPort", 20);
    edMypbxFtpId = Edit(pnMypbx_info, "edMypbxFtpId", 20);
    edMypbxFtpPassword = Edit(pnMypbx_info, "edMypbxFtpPassword", 20);
    Password(edMypbxFtpPassword);
    auto *ftp = new QFormLayout(pnMypbx_info);
    ftp->addRow(U("FTP 포트"), edMypbxFtpPort);
    ftp->addRow(U("FTP 아이디"), edMypbxFtpId);
    ftp->addRow(U("FTP 비밀번호"), edMypbxFtpPassword);
    auto *form = new QFormLayout;
    form->addRow(U("IP-PBX 주소"), edMypbxIp);
    form->addRow(U("포트"), edMypbxport);
    form->addRow(U("아이디"), edMypbxId);
    form->addRow(U("비밀번호"), edMypbxPassword);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(pnMypbx_info);
    layout->addStretch(1);
    return page;
}

QWidget *TfrmCtiConfig::BuildRecordPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsRecord"));
    cbAutorecording = Check(page, "cbAutorecording", U("통화 시작시 자동 녹취"));
    // Recording switches on the storing of caller information, except when this PC connects to
    // another one's device, where cbCtiipauto has switched it off.
    connect(cbAutorecording, &QCheckBox::clicked, this, [this](bool on) {
        if (on && !cbCtiipauto->isChecked())
            cbSavectiinfo->setChecked(true);
    });
    cbSkiptime = new QComboBox(page);
    cbSkiptime->setObjectName(QStringLiteral("cbSkiptime"));
    for (const char *t : kSkipTimes)
        cbSkiptime->addItem(QLatin1String(t));
    edRecpath = Edit(page, "edRecpath", 254);
    sbRecpath = new QToolButton(page);
    sbRecpath->setObjectName(QStringLiteral("sbRecpath"));
    sbRecpath->setText(QStringLiteral("..."));
    connect(sbRecpath, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, U("녹취 자료 저장을 위한 폴더 선택"), edRecpath->text());
        if (!dir.isEmpty())
            edRecpath->setText(dir);
    });
    rbNetdir = Radio(page, "rbNetdir", U("네트워크 공유 폴더에 저장"));
    rbFtpdir = Radio(page, "rbFtpdir", U("원격지 서버에  저장"));
    pnFtpdir = new QFrame(page);
    pnFtpdir->setObjectName(QStringLiteral("pnFtpdir"));
    edFtpdir_ip = Edit(pnFtpdir, "edFtpdir_ip", 40);
    edFtpdir_port = Edit(pnFtpdir, "edFtpdir_port", 20);
    edFtpdir_id = Edit(pnFtpdir, "edFtpdir_id", 20);
    edFtpdir_pwd = Edit(pnFtpdir, "edFtpdir_pwd", 20);
    Password(edFtpdir_pwd);
    edFtpdir_url = Edit(pnFtpdir, "edFtpdir_url", 80);
    auto *ftp = new QFormLayout(pnFtpdir);
    ftp->addRow(U("서버 주소"), edFtpdir_ip);
    ftp->addRow(U("포트"), edFtpdir_port);
    ftp->addRow(U("아이디"), edFtpdir_id);
    ftp->addRow(U("비밀번호"), edFtpdir_pwd);
    ftp->addRow(QStringLiteral("URL"), edFtpdir_url);
    InstallEnterMovesFocus(this, {edFtpdir_ip, edFtpdir_port, edFtpdir_id, edFtpdir_pwd, edFtpdir_url});
    // One connection is enough for both buttons, as they share a parent and exclude each other.
    // toggled also fires on changes by program, but not when the state stays the same, so FormShow
    // sets the panel itself.
    connect(rbNetdir, &QRadioButton::toggled, this, [this](bool on) { pnFtpdir->setVisible(!on); });
    labPlayer = new QLabel(page);
    labPlayer->setObjectName(QStringLiteral("labPlayer"));
    labPlayer->setTextFormat(Qt::PlainText);
    sbPlayer = new QToolButton(page);
    sbPlayer->setObjectName(QStringLiteral("sbPlayer"));
    sbPlayer->setText(QStringLiteral("..."));
    connect(sbPlayer, &QToolButton::clicked, this, [this] {
        const QString start = QFileInfo::exists(labPlayer->text()) ? labPlayer->text() : GetExeRelativePath(QString());
        const QString chosen = QFileDialog::getOpenFileName(this, U("플레이어"), start, U("사운드 플레이어 (*.exe);;(*)"));
        if (!chosen.isEmpty())
            labPlayer->setText(chosen.toLower());
    });
    // Not shown to the user: FormShow ticks it at the first show, so a save writes
    // cti_download_delete as 1.
    cbMydowndelete = Check(page, "cbMydowndelete", QString());
    cbMydowndelete->hide();
    mmRecord_checkup = new QPlainTextEdit(page);
    mmRecord_checkup->setObjectName(QStringLiteral("mmRecord_checkup"));
    mmRecord_checkup->setReadOnly(true);
    cbRecord_checkup = Check(page, "cbRecord_checkup", U("통화녹음 주의/안내사항을 확인하였습니다."));

    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(cbAutorecording);
    top->addWidget(cbSkiptime);
    top->addWidget(new QLabel(U("초 후"), page));
    top->addStretch(1);
    layout->addLayout(top);
    auto *path = new QHBoxLayout;
    path->addWidget(new QLabel(U("저장경로"), page));
    path->addWidget(edRecpath, 1);
    path->addWidget(sbRecpath);
    layout->addLayout(path);
    layout->addWidget(rbNetdir);
    layout->addWidget(rbFtpdir);
    layout->addWidget(pnFtpdir);
    auto *player = new QHBoxLayout;
    player->addWidget(new QLabel(U("플레이어"), page));
    player->addWidget(labPlayer, 1);
    player->addWidget(sbPlayer);
    layout->addLayout(player);
    layout->addWidget(new QLabel(U("통화녹음 주의/안내사항"), page));
    layout->addWidget(mmRecord_checkup, 1);
    layout->addWidget(cbRecord_checkup);
    return page;
}

QWidget *TfrmCtiConfig::BuildPhonelistPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsPhonelist"));
    // Without the data module the set gets empty connections, so the page can still be built. OID
    // is passed as the key column.
    fqrPhonelist = new SqlDataSet(Dm ? Dm->fdbAddr : QSqlDatabase(), Dm ? Dm->fdbAddr_update : QSqlDatabase(),
                                  QStringLiteral("PHONELIST"), {QStringLiteral("OID")}, this);
    // Gives a new row its identity, its owner and default values; the page itself offers only
    // number and title for editing.
    fqrPhonelist->OnNewRecord = [](SqlDataSet &ds) {
        ds.SetValue(QStringLiteral("OID"), NewRecordOid());
        ds.SetValue(QStringLiteral("USERID"), Dm ? Dm->UserSettings.user_id : QString());
        ds.SetValue(QStringLiteral("OFFICEID"), Dm ? Dm->UserSettings.officeid : QString());
        ds.SetValue(QStringLiteral("STATUS"), 1);
        ds.SetValue(QStringLiteral("ACTIONPHONES"), QStringLiteral("*"));
    };
    fqrPhonelist->BeforePost = [](SqlDataSet &ds) {
        // The typed number is reduced to its digits and formatted again, so the same number typed
        // with or without separators is stored in one form. Without the data module automatic
        // formatting counts as on.
        const QString digits = GetDigits(ds.AsString(QStringLiteral("PHONENUM")));
        ds.SetValue(QStringLiteral("PHONENUM"),
                    FormatPhoneDigits(digits, kPhoneModeOther, Dm ? Dm->UserSettings.is_tel_autoform : 1).trimmed());
        return true;
    };
    rdgCti = new QTableView(page);
    rdgCti->setObjectName(QStringLiteral("rdgCti"));
    dsPhonelist = new DataSetModel(fqrPhonelist, rdgCti);
    dsPhonelist->SetColumns({{QStringLiteral("PHONENUM"), U("☎  번호")}, {QStringLiteral("TITLE"), U("표시 문자")}});
    // The model has to be set before the selection model is used below, because setModel gives the
    // view a new selection model and a connection to the old one would be lost.
    rdgCti->setModel(dsPhonelist);
    SetupGrid(rdgCti, {.stretchLast = true});
    rdgCti->setColumnWidth(0, 160);
    // The data set follows the row chosen in the grid, except while a row is being edited or
    // inserted: moving then would take the record away from under the edit fields.
    connect(rdgCti->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (current.isValid() && !PhonelistChanging())
            fqrPhonelist->MoveTo(current.row());
    });
    // The edit fields are created further down. That is fine because the lambda reads the members
    // when it runs, and the data set is not opened before the page is complete.
    connect(fqrPhonelist, &SqlDataSet::CurrentChanged, this, [this] {
        dbePhone->Reload();
        dbeCalltitle->Reload();
    });
    connect(fqrPhonelist, &SqlDataSet::StateChanged, this, &TfrmCtiConfig::PhonelistStateChange);
    dbePhone = new DbLineEdit(page);
    dbePhone->setObjectName(QStringLiteral("dbePhone"));
    dbePhone->setMaxLength(14);
    dbeCalltitle = new DbLineEdit(page);
    dbeCalltitle->setObjectName(QStringLiteral("dbeCalltitle"));
    dbeCalltitle->SetMaxBytes(60);
    InstallEnterMovesFocus(this, {dbePhone, dbeCalltitle});
    sbPhoneAppend = new QPushButton(U("신 규"), page);
    sbPhoneAppend->setObjectName(QStringLiteral("sbPhoneAppend"));
    sbPhoneDelete = new QPushButton(U("삭제"), page);
    sbPhoneDelete->setObjectName(QStringLiteral("sbPhoneDelete"));
    sbPhoneSave = new QPushButton(U("저장"), page);
    sbPhoneSave->setObjectName(QStringLiteral("sbPhoneSave"));
    for (QPushButton *b : {sbPhoneAppend, sbPhoneDelete, sbPhoneSave})
        b->setAutoDefault(false);
    connect(sbPhoneAppend, &QPushButton::clicked, this, &TfrmCtiConfig::sbPhoneAppendClick);
    connect(sbPhoneDelete, &QPushButton::clicked, this, &TfrmCtiConfig::sbPhoneDeleteClick);
    connect(sbPhoneSave, &QPushButton::clicked, this, &TfrmCtiConfig::sbPhoneSaveClick);
    // The user's write and delete rights go to the data set itself. PhonelistStateChange does not
    // look at them when it enables the buttons.
    if (Dm)
        SetAllowedUpdateKinds(*fqrPhonelist, Dm->UserSettings.WRITEOK, Dm->UserSettings.DELETEOK);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(rdgCti, 1);
    auto *edits = new QFormLayout;
    edits->addRow(U("☎  번호"), dbePhone);
    edits->addRow(U("표시 문자"), dbeCalltitle);
    layout->addLayout(edits);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(sbPhoneAppend);
    buttons->addWidget(sbPhoneDelete);
    buttons->addWidget(sbPhoneSave);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Sets the first state of the buttons, with the data set still closed. It uses the three
    // buttons, so it must come after they are made.
    PhonelistStateChange();
    return page;
}

QWidget *TfrmCtiConfig::BuildEtcPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsEtc"));
    const QStringList families = QFontDatabase::families();
    // Editable, so that a stored font that is not installed on this PC is still shown and kept on
    // saving.
    auto fontBox = [&](const char *name) {
        auto *box = new QComboBox(page);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        box->addItems(families);
        box->lineEdit()->setMaxLength(29);
        return box;
    };
    cbMainFontname = fontBox("cbMainFontname");
    seMainFontsize = new QSpinBox(page);
    seMainFontsize->setObjectName(QStringLiteral("seMainFontsize"));
    // A stored size outside the range is moved to its nearest end: a 48 is shown as 40 and saved
    // as 40. The second font has its own range of 6 to 20.
    seMainFontsize->setRange(10, 40);
    cbMainFontbold = Check(page, "cbMainFontbold", U("굵게"));
    mmledTel = new QLabel(U("010 ) 012-3456"), page);
    mmledTel->setObjectName(QStringLiteral("mmledTel"));
    cbSubFontname = fontBox("cbSubFontname");
    seSubFontsize = new QSpinBox(page);
    seSubFontsize->setObjectName(QStringLiteral("seSubFontsize"));
    seSubFontsize->setRange(6, 20);
    cbSubFontbold = Check(page, "cbSubFontbold", U("굵게"));
    labTrunknumtitle = new QLabel(U("대표번호"), page);
    labTrunknumtitle->setObjectName(QStringLiteral("labTrunknumtitle"));
    // Connected only now, because ShowFonts reads all six font controls and writes to both sample
    // labels, and these must exist by then.
    for (QComboBox *b : {cbMainFontname, cbSubFontname})
        connect(b, &QComboBox::currentTextChanged, this, &TfrmCtiConfig::ShowFonts);
    for (QSpinBox *s : {seMainFontsize, seSubFontsize})
        connect(s, &QSpinBox::valueChanged, this, &TfrmCtiConfig::ShowFonts);
    for (QCheckBox *c : {cbMainFontbold, cbSubFontbold})
        connect(c, &QCheckBox::toggled, this, &TfrmCtiConfig::ShowFonts);

    rgPopup_mode = new QGroupBox(U("발신자 확인 팝업창 보기"), page);
    rgPopup_mode->setObjectName(QStringLiteral("rgPopup_mode"));
    auto *popup = new QVBoxLayout(rgPopup_mode);
    const char *const popupCaptions[] = {"팝업창 띄우지 않음", "팝업창 항상 띄움", "메인창이 숨겨져 있을때만 보임"};
    for (int i = 0; i < 3; ++i) {
        // As with rbCidmode, the array position is the stored value, here cti_popup_mode.
        rbPopup_mode[i] = Radio(rgPopup_mode, "rbPopup_mode", U(popupCaptions[i]));
        rbPopup_mode[i]->setObjectName(QStringLiteral("rbPopup_mode%1").arg(i));
        popup->addWidget(rbPopup_mode[i]);
    }
    rgManinfo = new QGroupBox(U("발신자 확인"), page);
    rgManinfo->setObjectName(QStringLiteral("rgManinfo"));
    auto *maninfo = new QVBoxLayout(rgManinfo);
    rbManinfo[0] = Radio(rgManinfo, "rbManinfo0", U("기본정보->상세정보"));
    rbManinfo[1] = Radio(rgManinfo, "rbManinfo1", U("상세정보"));
    maninfo->addWidget(rbManinfo[0]);
    maninfo->addWidget(rbManinfo[1]);
    cbViewtimes = new QComboBox(page);
    cbViewtimes->setObjectName(QStringLiteral("cbViewtimes"));
    for (const char *t : kViewTimes)
        cbViewtimes->addItem(QLatin1String(t));

    auto *layout = new QVBoxLayout(page);
    auto *fonts = new QGridLayout;
    fonts->addWidget(new QLabel(U("전화번호 글꼴"), page), 0, 0);
    fonts->addWidget(cbMainFontname, 0, 1);
    fonts->addWidget(seMainFontsize, 0, 2);
    fonts->addWidget(cbMainFontbold, 0, 3);
    fonts->addWidget(mmledTel, 1, 0, 1, 4);
    fonts->addWidget(new QLabel(U("대표번호 글꼴"), page), 2, 0);
    fonts->addWidget(cbSubFontname, 2, 1);
    fonts->addWidget(seSubFontsize, 2, 2);
    fonts->addWidget(cbSubFontbold, 2, 3);
    fonts->addWidget(labTrunknumtitle, 3, 0, 1, 4);
    fonts->setColumnStretch(1, 1);
    layout->addLayout(fonts);
    layout->addWidget(rgPopup_mode);
    layout->addWidget(rgManinfo);
    auto *view = new QHBoxLayout;
    view->addWidget(new QLabel(U("발시자 확인창 대기 시간"), page));
    view->addWidget(cbViewtimes);
    view->addWidget(new QLabel(U("초"), page));
    view->addStretch(1);
    layout->addLayout(view);
    layout->addStretch(1);
    return page;
}

// ---------------------------------------------------------------- show

void TfrmCtiConfig::showEvent(QShowEvent *event)
{
    // A dialog gets a show event each time it becomes visible again. Loading a second time would
    // throw away what the user has typed.
    if (!formShown_)
        FormShow();
    QDialog::showEvent(event);
}

void TfrmCtiConfig::FormShow()
{
    formShown_ = true;
    // Settings is the working copy. A save changes only the fields that have a control, so fields
    // without one keep the value loaded here.
    LoadCtiSettings(Settings);
    labModel->setText(Settings.cti_device_in_model);
    // No notice file means no recording licence: the acknowledgement cannot be given.
    QFile license(GetExeSubPath(QStringLiteral("System"), QStringLiteral("rec_license.txt")));
    if (license.open(QIODevice::ReadOnly)) {
        mmRecord_checkup->setPlainText(FromCp949(license.readAll()));
        cbRecord_checkup->setEnabled(true);
    } else {
        mmRecord_checkup->clear();
        cbRecord_checkup->setChecked(false);
        cbRecord_checkup->setEnabled(false);
    }
    ShowSettings();
    // Set after ShowSettings, so the stored value of this setting plays no part.
    Settings.cti_download_delete = 1;
    cbMydowndelete->setChecked(true);
    ChosenKind = Settings.device_offset;
    // Qt does not let the checked button of an exclusive group be unchecked. A stored kind such as
    // 3 has no button and needs all three off, so exclusivity is lifted while they are set.
    // ChosenKind keeps the 3, and a save writes it back.
    rbNone->setAutoExclusive(false);
    rbMoimstone->setAutoExclusive(false);
    rbVoip_mypbx->setAutoExclusive(false);
    rbNone->setChecked(ChosenKind == 0);
    rbMoimstone->setChecked(ChosenKind == 13);
    rbVoip_mypbx->setChecked(ChosenKind == 16);
    rbNone->setAutoExclusive(true);
    rbMoimstone->setAutoExclusive(true);
    rbVoip_mypbx->setAutoExclusive(true);
    // Has to follow ShowSettings, because it also ticks boxes for some kinds and ShowSettings
    // would set them back.
    ArrangePages(ChosenKind);
    rbFtpdir->setChecked(Settings.voip_ftp_upload_mode != 0);
    rbNetdir->setChecked(Settings.voip_ftp_upload_mode == 0);
    // Set directly, since the toggled handler stays silent when rbNetdir was unchecked before and
    // remains so.
    pnFtpdir->setVisible(Settings.voip_ftp_upload_mode != 0);
    pnMypbx_info->setVisible(InstallerMode);
    ShowFonts();
    labMyip->setText(U("내컴 IP : ") + GetLocalIpAddress());
    ApplyGridFont(rdgCti);
    // If the phone list is already the current page, no page change follows that would open it.
    if (pcCticonfig->currentWidget() == tsPhonelist)
        OpenPhonelist();
}

void TfrmCtiConfig::ShowSettings()
{
    showing_ = true;
    const CtiSettings &s = Settings;
    // The list index is set first and the text after it, so a code that is not on the list still
    // appears in the box.
    const int ddd = ItemOf(cbDdd, s.cti_ddd);
    cbDdd->setCurrentIndex(ddd);
    cbDdd->setEditText(s.cti_ddd);
    edKeyphoneno->setText(s.cti_keyphoneno);
    edCtimainip->setText(s.main_ip);
    edCtimainport->setText(QString::number(s.main_port));
    cbCtipublic->setChecked(s.is_public == 1);
    cbCtiipauto->setChecked(s.is_autoip == 1);
    // A stored value outside 0 to 2 checks none of the buttons; CopyToSettings then finds none
    // checked and leaves the setting alone.
    for (int i = 0; i < 3; ++i)
        rbCidmode[i]->setChecked(s.cti_keyphone_cid_mode == i);
    edCallme->setText(s.cti_callme);
    cbIn2inskip->setChecked(s.cti_is_in2in_skip == 1);
    cbSavectiinfo->setChecked(s.is_info_save == 1);

    cbAutorun->setChecked(s.autorun == 1);
    cbInsound->setChecked(s.cti_connect_sound == 1);
    labInsound_found->setText(s.cti_connect_sound_file);
    labInsound_notfound->setText(s.cti_connect_sound_file2);

    edVoipip->setText(s.voip_moimstone_ip);
    edVoipport->setText(s.voip_moimstone_port);
    edVoipid->setText(s.voip_moimstone_id);
    edVoippassword->setText(s.voip_moimstone_password);
    rbModel[0]->setChecked(s.voip_moimstone_model == 0);
    rbModel[1]->setChecked(s.voip_moimstone_model == 1);
    rsbRingtone->setValue(s.voip_moimstone_vol_rington);
    rsbHandset_vol->setValue(s.voip_moimstone_vol_handset);
    rsbHeadset_vol->setValue(s.voip_moimstone_vol_headset);
    rsbSpeaker_vol->setValue(s.voip_moimstone_vol_speaker);
    rsbHandset_mic->setValue(s.voip_moimstone_mic_handset);
    rsbHeadset_mic->setValue(s.voip_moimstone_mic_headset);
    rsbSpeaker_mic->setValue(s.voip_moimstone_mic_speaker);
    edCfa_number->setText(s.voip_moimstone_cfa_number);
    cbPhoneview->setChecked(s.cti_phone_view > 0);
    // "E" stands for the headset, and any other stored text, empty included, shows the handset.
    sbHeadset->setChecked(s.voip_moimstone_earpiece_mode == QLatin1String("E"));
    sbHandset->setChecked(s.voip_moimstone_earpiece_mode != QLatin1String("E"));

    edMypbxIp->setText(s.cti_mypbx_ip);
    edMypbxport->setText(QString::number(s.cti_mypbx_port));
    edMypbxId->setText(s.cti_mypbx_id);
    edMypbxPassword->setText(s.cti_mypbx_pwd);
    edMypbxFtpPort->setText(QString::number(s.cti_mypbx_ftp_port));
    edMypbxFtpId->setText(s.cti_mypbx_ftp_id);
    edMypbxFtpPassword->setText(s.cti_mypbx_ftp_pwd);

    cbAutorecording->setChecked(s.auto_recording == 1);
    // A time that is not on the list leaves the box without a selection, which CopyToSettings
    // takes as a sign to keep the stored text.
    cbSkiptime->setCurrentIndex(ItemOf(cbSkiptime, s.voip_moimstone_auto_recording_skiptime));
    edRecpath->setText(s.rec_path);
    edFtpdir_ip->setText(s.voip_ftp_upload_domain);
    edFtpdir_port->setText(s.voip_ftp_upload_port);
    edFtpdir_id->setText(s.voip_ftp_upload_id);
    edFtpdir_pwd->setText(s.voip_ftp_upload_password);
    edFtpdir_url->setText(s.voip_ftp_upload_url);
    labPlayer->setText(s.cti_rec_player);

    cbMainFontname->setEditText(s.view_main_fontname);
    seMainFontsize->setValue(s.view_main_fontsize);
    cbMainFontbold->setChecked(s.view_main_fontbold == 1);
    cbSubFontname->setEditText(s.view_sub_fontname);
    seSubFontsize->setValue(s.view_sub_fontsize);
    cbSubFontbold->setChecked(s.view_sub_fontbold == 1);
    for (int i = 0; i < 3; ++i)
        rbPopup_mode[i]->setChecked(s.cti_popup_mode == i);
    rbManinfo[0]->setChecked(s.maninfo_mode == 0);
    rbManinfo[1]->setChecked(s.maninfo_mode == 1);
    // A stored 15 is not among the offered times, so nothing is selected and a save keeps the 15.
    cbViewtimes->setCurrentIndex(ItemOf(cbViewtimes, QString::number(s.view_time)));
    showing_ = false;
}

// Applies the current font choices to the two sample labels only; nothing is stored until the
// save. It runs on each change of a font control and once more at the end of the first show.
void TfrmCtiConfig::ShowFonts()
{
    QFont main(cbMainFontname->currentText(), seMainFontsize->value());
    main.setBold(cbMainFontbold->isChecked());
    mmledTel->setFont(main);
    QFont sub(cbSubFontname->currentText(), seSubFontsize->value());
    sub.setBold(cbSubFontbold->isChecked());
    labTrunknumtitle->setFont(sub);
}

// Shows the tabs that belong to a device kind. It is called for the stored kind at the first show,
// for each click on a kind button and by sbKtlineClick, so it must work from any earlier state of
// the tabs.
void TfrmCtiConfig::ArrangePages(int kind)
{
    // Tabs are looked up by their page, so the order in which they were added does not matter
    // here.
    auto visible = [this](QWidget *page, bool on) { pcCticonfig->setTabVisible(pcCticonfig->indexOf(page), on); };
    switch (kind) {
    case 1:
    case 2:
    case 13:
    case 16:
        // Kind 13 shows the phone's page and kind 16 the exchange's; kinds 1 and 2 show neither.
        visible(tsMoimstone, kind == 13);
        visible(tsMypbx, kind == 16);
        // These kinds switch on automatic start and the storing of caller information, also when
        // the dialog opens with such a kind stored. The user can untick both before saving.
        cbAutorun->setChecked(true);
        cbSavectiinfo->setChecked(true);
        visible(tsPhonelist, true);
        visible(tsRecord, true);
        cbIn2inskip->setVisible(true);
        break;
    // The serial boxes leave tabs and boxes as they are.
    case 3:
    case 4:
    case 7:
    case 11:
    case 12:
        break;
    default: {
        visible(tsMoimstone, false);
        visible(tsMypbx, false);
        // With no device of its own this PC may still work through a CTI server, so the phone list
        // is offered when the server's device is of kind 13 or 16.
        const int server = CtiServerDeviceKind();
        visible(tsPhonelist, server == 13 || server == 16);
        visible(tsRecord, true);
        cbIn2inskip->setVisible(false);
        break;
    }
    }
}

void TfrmCtiConfig::ChooseSound(QLabel *label, const QString &start)
{
    // A cancelled file dialog returns empty text, and the label then keeps its earlier path.
    const QString chosen = QFileDialog::getOpenFileName(
        this, U("연결 알림 사운드"), GetExeSubPath(QStringLiteral("System"), start),
        U("연결 알림 사운드 (*.wav *.mp3);;연결 알림 사운드 (*.wav);;연결 알림 사운드 (*.mp3)"));
    // The path as chosen: file names here tell capitals apart, a lower-cased one is another
    // file, or none.
    if (!chosen.isEmpty())
        label->setText(chosen);
}

void TfrmCtiConfig::sbKtlineClick()
{
    // setChecked does not emit clicked, so the kind and the pages have to be set by hand as well.
    rbNone->setChecked(true);
    ChosenKind = 0;
    ArrangePages(0);
    cbAutorun->setChecked(true);
    // An address is kept only if it is filled in and automatic connection is already ticked;
    // otherwise both are set up for a server on this PC. The two boxes are cleared by hand because
    // the click handler of cbCtiipauto does not run here.
    if (edCtimainip->text().isEmpty() || !cbCtiipauto->isChecked()) {
        cbCtiipauto->setChecked(true);
        cbCtipublic->setChecked(false);
        cbSavectiinfo->setChecked(false);
        edCtimainip->setText(QStringLiteral("127.0.0.1"));
    }
    // The carrier-line program serves this PC as a CTI server on the same machine.
    if (platform::SingleInstance::Send(QStringLiteral("Brindlecall"), platform::UM_BRINGTOFRONT))
        return;
    // The program is started by its bare file name, so the current directory is moved to this
    // program's folder first. A result of 0 means that it did not start.
    SetCurrentDirToExe();
    if (RunProgram(QStringLiteral("Brindlecall.exe")) == 0)
        ShowMessage(SiblingMissingText(QStringLiteral("Brindlecall.exe")), this);
}

// ---------------------------------------------------------------- save

void TfrmCtiConfig::CopyToSettings(CtiSettings &s) const
{
    // Fills s from the controls and leaves other fields alone, so s must already hold loaded
    // settings. Names, passwords and paths are mostly taken as typed, while addresses and ports
    // are trimmed, as Validate tests them trimmed.
    s.cti_ddd = cbDdd->currentText().trimmed();
    s.cti_keyphoneno = edKeyphoneno->text();
    s.maninfo_mode = rbManinfo[1]->isChecked() ? 1 : 0;
    // With no button checked the loop assigns nothing, and a stored value that has no button
    // survives.
    for (int i = 0; i < 3; ++i)
        if (rbCidmode[i]->isChecked())
            s.cti_keyphone_cid_mode = i;
    for (int i = 0; i < 3; ++i)
        if (rbPopup_mode[i]->isChecked())
            s.cti_popup_mode = i;
    // A value that is not on the lists stays as it was.
    if (cbViewtimes->currentIndex() >= 0)
        s.view_time = Decimal(cbViewtimes->currentText());
    s.autorun = cbAutorun->isChecked() ? 1 : 0;
    s.auto_recording = cbAutorecording->isChecked() ? 1 : 0;
    s.cti_download_delete = cbMydowndelete->isChecked() ? 1 : 0;
    if (cbSkiptime->currentIndex() >= 0)
        s.voip_moimstone_auto_recording_skiptime = cbSkiptime->currentText();
    // Taken from ChosenKind and not from the buttons, which can show only three of the kinds.
    s.device_offset = ChosenKind;
    s.cti_connect_sound = cbInsound->isChecked() ? 1 : 0;
    s.cti_connect_sound_file = labInsound_found->text();
    s.cti_connect_sound_file2 = labInsound_notfound->text();
    s.rec_path = edRecpath->text();
    s.cti_rec_player = labPlayer->text();
    s.cti_callme = edCallme->text();
    s.is_public = cbCtipublic->isChecked() ? 1 : 0;
    s.is_autoip = cbCtiipauto->isChecked() ? 1 : 0;
    s.is_info_save = cbSavectiinfo->isChecked() ? 1 : 0;
    s.cti_is_in2in_skip = cbIn2inskip->isChecked() ? 1 : 0;
    s.main_ip = edCtimainip->text().trimmed();
    s.main_port = Decimal(edCtimainport->text());
    // With neither button checked, a stored model other than 0 and 1 is kept.
    s.voip_moimstone_model = rbModel[0]->isChecked() ? 0 : (rbModel[1]->isChecked() ? 1 : s.voip_moimstone_model);
    s.voip_moimstone_vol_rington = rsbRingtone->value();
    s.voip_moimstone_vol_handset = rsbHandset_vol->value();
    s.voip_moimstone_vol_headset = rsbHeadset_vol->value();
    s.voip_moimstone_vol_speaker = rsbSpeaker_vol->value();
    s.voip_moimstone_mic_handset = rsbHandset_mic->value();
    s.voip_moimstone_mic_headset = rsbHeadset_mic->value();
    s.voip_moimstone_mic_speaker = rsbSpeaker_mic->value();
    s.voip_moimstone_ip = edVoipip->text().trimmed();
    s.voip_moimstone_port = edVoipport->text().trimmed();
    s.voip_moimstone_id = edVoipid->text();
    s.voip_moimstone_password = edVoippassword->text();
    s.voip_moimstone_cfa_number = edCfa_number->text();
    s.cti_phone_view = cbPhoneview->isChecked() ? 1 : 0;
    // Only the shared folder button counts: if it is not checked, the upload mode is 1.
    s.voip_ftp_upload_mode = rbNetdir->isChecked() ? 0 : 1;
    s.voip_ftp_upload_domain = edFtpdir_ip->text().trimmed();
    s.voip_ftp_upload_port = edFtpdir_port->text().trimmed();
    s.voip_ftp_upload_id = edFtpdir_id->text();
    s.voip_ftp_upload_password = edFtpdir_pwd->text();
    s.voip_ftp_upload_url = edFtpdir_url->text().trimmed();
    s.cti_mypbx_ip = edMypbxIp->text().trimmed();
    s.cti_mypbx_port = Decimal(edMypbxport->text());
    s.cti_mypbx_id = edMypbxId->text();
    s.cti_mypbx_pwd = edMypbxPassword->text();
    s.cti_mypbx_ftp_port = Decimal(edMypbxFtpPort->text());
    s.cti_mypbx_ftp_id = edMypbxFtpId->text();
    s.cti_mypbx_ftp_pwd = edMypbxFtpPassword->text();
    s.view_main_fontname = cbMainFontname->currentText().trimmed();
    s.view_main_fontsize = seMainFontsize->value();
    s.view_main_fontbold = cbMainFontbold->isChecked() ? 1 : 0;
    s.view_sub_fontname = cbSubFontname->currentText().trimmed();
    s.view_sub_fontsize = seSubFontsize->value();
    s.view_sub_fontbold = cbSubFontbold->isChecked() ? 1 : 0;
}

bool TfrmCtiConfig::Validate()
{
    // Inside this method the local type hides the helper function of the same name that makes
    // check boxes.
    struct Check
    {
        QLineEdit *edit;
        QWidget *page;
        bool port; // else an address
        bool visible;
    };
    // The order of the rows is the order in which mistakes are reported, and only the first one is
    // shown. Fields on tabs hidden for the chosen kind are checked too; a new address or port
    // field needs its own row here.
    const Check checks[] = {
        {edCtimainip, tsBase, false, true},
        {edCtimainport, tsBase, true, true},
        {edVoipip, tsMoimstone, false, true},
        {edVoipport, tsMoimstone, true, true},
        {edMypbxIp, tsMypbx, false, true},
        {edMypbxport, tsMypbx, true, true},
        {edMypbxFtpPort, tsMypbx, true, InstallerMode},
        {edFtpdir_ip, tsRecord, false, true},
        {edFtpdir_port, tsRecord, true, true},
    };
    for (const Check &c : checks) {
        const QString text = c.edit->text().trimmed();
        // An empty box is a setting not used; only the installer sees the exchange's FTP port.
        if (text.isEmpty() || !c.visible)
            continue;
        const bool ok = c.port ? IsSettingsPort(text) : IsSettingsAddress(text);
        if (ok)
            continue;
        // The faulty field may be on a tab that the chosen kind hides, for instance the phone's
        // address while kind 16 is chosen. The tab is shown first so that the user can reach the
        // field.
        pcCticonfig->setTabVisible(pcCticonfig->indexOf(c.page), true);
        pcCticonfig->setCurrentWidget(c.page);
        c.edit->setFocus();
        ShowMessage(c.port ? U("포트 번호는 1 ~ 65535 사이의 숫자로 입력해 주세요 : %1").arg(text)
                           : U("주소를 확인해 주세요 ( IP 주소 또는 도메인 ) : %1").arg(text),
                    this);
        return false;
    }
    return true;
}

void TfrmCtiConfig::sbSeek_moimstonesClick()
{
    // The search works through the running phone link; when there is none the button does nothing.
    CtiDevices *devices = RunningDevices();
    TPhoneLink *link = devices ? devices->RunningPhone() : nullptr;
    if (!link)
        return;
    TfrmGetMoimstone_list dialog(link, this);
    dialog.port = edVoipport->text().trimmed().left(7);
    RunDialog(dialog);
    // Any other way of closing the list leaves the fields untouched. A chosen phone only fills the
    // two boxes, the extension going to the one on the base page, and is stored with the next
    // save.
    if (dialog.ok != 1)
        return;
    edVoipip->setText(dialog.chosenIp);
    edKeyphoneno->setText(dialog.chosenExtension);
}

bool TfrmCtiConfig::bcmdSaveClick()
{
    // Missing connection data only brings a message and does not stop the save, so a half-finished
    // set-up can be kept. The test is made only when automatic start is on, and only for kinds 13
    // and 16.
    if (cbAutorun->isChecked()) {
        if (ChosenKind == 16 && (edMypbxIp->text().isEmpty() || edMypbxport->text().isEmpty() ||
                                 edMypbxId->text().isEmpty() || edMypbxPassword->text().isEmpty()))
            ShowMessage(U("MyPBX IP-PBX 연결을 위한 환경 설정이 되어 있지 않습니다."), this);
        if (ChosenKind == 13 && (edVoipip->text().isEmpty() || edVoipport->text().isEmpty() ||
                                 edVoippassword->text().isEmpty()))
            ShowMessage(U("모임스톤 PHONE 연결을 위한 환경 설정이 되어 있지 않습니다."), this);
    }
    // Must come before Validate: an empty port or one of fewer than three characters, such as
    // "80", is replaced by 3060 and so not reported as a mistake. Values of three characters or
    // more go on to the check.
    if (edCtimainport->text().trimmed().size() < 3)
        edCtimainport->setText(QStringLiteral("3060"));
    if (!Validate())
        return false;
    // Reached only with checked input, so a refused value leaves Settings as loaded.
    CopyToSettings(Settings);
    // Kept outside Settings, so CopyToSettings does not cover it.
    cti_use_record = cbRecord_checkup->isChecked() ? 1 : 0;
    if (!SaveCtiSettings(Settings)) {
        ShowMessage(U("환경 설정 파일을 저장하지 못했습니다.\n%1").arg(CtiIniPath()), this);
        return false;
    }
    // The installer's exchange data is also written to a second file as defaults. If that fails
    // the user is told, but the save still counts as done, as the settings themselves are already
    // written.
    if (InstallerMode) {
        CtiDefaultInfo info;
        info.mypbx_port = edMypbxport->text().trimmed();
        info.mypbx_id = edMypbxId->text();
        info.mypbx_password = edMypbxPassword->text();
        info.mypbx_ftp_port = edMypbxFtpPort->text().trimmed();
        info.mypbx_ftp_id = edMypbxFtpId->text();
        info.mypbx_ftp_password = edMypbxFtpPassword->text();
        if (!SaveCtiDefaultInfo(info))
            ShowMessage(U("환경 설정 파일을 저장하지 못했습니다.\n%1").arg(CtiDefaultInfoPath()), this);
    }
    // The running program gets the new settings only after the file has been written, so a failed
    // write does not leave the two apart.
    if (Dm)
        Dm->CtiSettings = Settings;
    CtiSettingsChangedMark() = 1;
    // The phone keeps its own volumes until it is told the new ones at its next registration.
    if (CtiDevices *devices = RunningDevices())
        if (TPhoneLink *link = devices->RunningPhone())
            link->VolumesChanged = true;
    ShowMessage(U("새로운 환경을 적용 하시려면 프로그램을 종료한 후 다시 실행해 주세요 !"), this);
    return true;
}

void TfrmCtiConfig::bcmdCancelClick()
{
    // Must come before reject, so that a row still being edited can be saved or dropped while the
    // dialog is open. Cancel does not undo phone list rows that were already saved.
    ClosePhonelist();
    reject();
}

// ---------------------------------------------------------------- phone list

bool TfrmCtiConfig::PhonelistChanging() const
{
    // Changing an existing row and entering a new one count alike. The buttons, the grid's row
    // handler and the closing of the list depend on this answer.
    const auto s = fqrPhonelist->GetState();
    return s == SqlDataSet::State::Edit || s == SqlDataSet::State::Insert;
}

void TfrmCtiConfig::OpenPhonelist()
{
    // Both FormShow and the tab handler may call this; a list that is already open must keep its
    // current row.
    if (fqrPhonelist->IsActive())
        return;
    fqrPhonelist->SetSelectSql(QStringLiteral(
        "SELECT OID, USERID, OFFICEID, PHONENUM, STATUS, TITLE, DOC, ACTIONPHONES FROM PHONELIST ORDER BY PHONENUM"));
    // A failed open is reported and the page stays usable: the buttons are then set from IsActive,
    // which keeps them disabled while the set is closed.
    if (!fqrPhonelist->Open())
        ShowDataSetError(fqrPhonelist, this);
    dbePhone->Bind(fqrPhonelist, QStringLiteral("PHONENUM"));
    dbeCalltitle->Bind(fqrPhonelist, QStringLiteral("TITLE"));
    PhonelistStateChange();
}

void TfrmCtiConfig::ClosePhonelist()
{
    if (!fqrPhonelist->IsActive())
        return;
    // The question comes up when the tab is left or the dialog cancelled in the middle of an edit.
    // Cancel follows either answer, so a row that was declined or could not be saved is given up
    // before the set closes.
    if (PhonelistChanging()) {
        if (AskYesNo(U("변경된 내용을 저장하시겠습니까?"), this))
            sbPhoneSaveClick();
        fqrPhonelist->Cancel();
    }
    fqrPhonelist->Close();
    PhonelistStateChange();
}

void TfrmCtiConfig::PhonelistStateChange()
{
    // The first button has two roles: it starts a new row, or gives up the current edit. Delete is
    // possible only outside an edit, save only during one, so text, icon and enabled states have
    // to change together.
    const bool changing = PhonelistChanging();
    sbPhoneAppend->setText(changing ? U("취 소") : U("신 규"));
    sbPhoneAppend->setIcon(QIcon(GetExeSubPath(QStringLiteral("System"),
                                               changing ? QStringLiteral("sb_undo_16x16.bmp") : QStringLiteral("sb_new_16x16.bmp"))));
    sbPhoneDelete->setEnabled(!changing && fqrPhonelist->IsActive());
    sbPhoneSave->setEnabled(changing);
    sbPhoneAppend->setEnabled(fqrPhonelist->IsActive());
}

void TfrmCtiConfig::sbPhoneAppendClick()
{
    if (!fqrPhonelist->IsActive())
        return;
    // During an edit the button reads as cancel, and the fields are loaded again to show the
    // stored row.
    if (PhonelistChanging()) {
        fqrPhonelist->Cancel();
        dbePhone->Reload();
        dbeCalltitle->Reload();
        return;
    }
    // The new row already holds the defaults of OnNewRecord. The fields are reloaded to show the
    // new row, and typing begins at the number.
    fqrPhonelist->Append();
    dbePhone->Reload();
    dbeCalltitle->Reload();
    dbePhone->setFocus();
}

void TfrmCtiConfig::sbPhoneDeleteClick()
{
    if (!fqrPhonelist->IsActive())
        return;
    if (!AskYesNo(U("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구할수 없습니다."), this, U("확인")))
        return;
    // For a row still in an edit only the edit is dropped and nothing is deleted from the table.
    // An empty list has no row to delete.
    if (PhonelistChanging()) {
        fqrPhonelist->Cancel();
    } else if (!fqrPhonelist->IsEmpty()) {
        if (!fqrPhonelist->Delete())
            ShowDataSetError(fqrPhonelist, this);
    }
    dbePhone->Reload();
    dbeCalltitle->Reload();
}

bool TfrmCtiConfig::sbPhoneSaveClick()
{
    // False stands both for nothing to save and for a failed save; only the failure shows a
    // message.
    if (!PhonelistChanging())
        return false;
    if (!fqrPhonelist->Post()) {
        ShowDataSetError(fqrPhonelist, this);
        return false;
    }
    // BeforePost may have reformatted the number, so the field is loaded again to show what was
    // stored.
    dbePhone->Reload();
    return true;
}

// ---------------------------------------------------------------- the menu item

void OpenCtiConfig(QWidget *owner)
{
    // Telephony is stopped while its settings are open, and the steps after the dialog run whether
    // it was saved or cancelled; otherwise a cancel would leave telephony stopped.
    Telephony().StopCti();
    {
        // Without the data module there is no user whose rights could be tested, so the dialog
        // opens without the installer's fields. The inner block destroys the dialog before
        // telephony starts again.
        const bool installer = Dm && CtiInstallerMode(QCoreApplication::arguments(), Dm->UserSettings);
        TfrmCtiConfig dialog(owner, installer);
        RunDialog(dialog);
    }
    // The phone list may have been edited, so it is loaded again, and the panel is arranged before
    // the devices start.
    Telephony().LoadPhoneList();
    Telephony().ArrangeCtiPanel();
    Telephony().StartCti();
    Telephony().CtiStartedHook();
}

void RegisterCtiConfigDialog()
{
    // Ties the dialog to its menu item by name; it must run before that item can open anything.
    RegisterMenuDialog(QStringLiteral("nnCticonfig"), OpenCtiConfig);
}

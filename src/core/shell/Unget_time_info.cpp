/*
 * Edits one alarm through its widgets, which hold the values between ShowAlarm, which fills them
 * from a record, and TakeAlarm, which writes them back. A record therefore stays unchanged until
 * the caller asks for the values. Both buttons close the window, and AlarmAccepted tells the
 * caller whether the values were confirmed. The time boxes are filled, selected and read through
 * small helpers that rely on the same two-digit item text.
 */
#include "core/shell/Unget_time_info.h"

#include "core/text/Uncodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
std::function<QString(QWidget *, const QString &)> g_chooser;

// Items are i * step, so 12 items with step 5 run from "00" to "55", while the editable field also
// takes a value between them, such as 37. NoInsert keeps such a typed value out of the list.
QComboBox *TimeBox(int count, int step, int top, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(2);
    box->lineEdit()->setValidator(new QIntValidator(0, top, box));
    for (int i = 0; i < count; ++i)
        box->addItem(QStringLiteral("%1").arg(i * step, 2, 10, QLatin1Char('0')));
    return box;
}

void SelectItem(QComboBox *box, int value, int fallback)
{
    // The value is formatted as TimeBox formats its items: 7 becomes "07". The fallback is an
    // index, not a time; an hour of 25 has no item and selects index 12, which reads "12" in the
    // hour box.
    const int index = box->findText(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
    box->setCurrentIndex(index >= 0 ? index : fallback);
}

// A text that is not a number gives 0.
int NumberOf(const QComboBox *box)
{
    // The text is read rather than the current index, because a typed 37 matches no item.
    return box->currentText().trimmed().toInt();
}
} // namespace

TfrmGet_time_info::TfrmGet_time_info(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QString::fromUtf8("예약 시간"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    cbSi = TimeBox(24, 1, 23, this);
    cbSi->setMaxVisibleItems(12);
    cbBun = TimeBox(12, 5, 59, this);
    cbCho = TimeBox(12, 5, 59, this);
    cbLoop = new QCheckBox(QString::fromUtf8("시간은 무시하고 같은 분:초에 알림"), this);
    Label3 = new QLabel(QString::fromUtf8("알람소리"), this);
    labAlram_sound_file = new QLabel(this);
    labAlram_sound_file->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labAlram_sound_file->setMinimumWidth(260);
    labAlram_sound_file->setFrameShape(QFrame::StyledPanel);
    sbAlram = new QToolButton(this);
    sbAlram->setText(QStringLiteral("..."));
    Label4 = new QLabel(QString::fromUtf8("알람내용"), this);
    edAlram_doc = new QLineEdit(this);
    sbSet = new QPushButton(QString::fromUtf8("확인"), this);
    sbClose = new QPushButton(QString::fromUtf8("닫기"), this);
    sbSet->setDefault(true);

    auto *time = new QHBoxLayout;
    time->addWidget(cbSi);
    time->addWidget(new QLabel(QStringLiteral(":"), this));
    time->addWidget(cbBun);
    time->addWidget(new QLabel(QStringLiteral(":"), this));
    time->addWidget(cbCho);
    time->addStretch();

    auto *grid = new QGridLayout;
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(labAlram_sound_file, 0, 1);
    grid->addWidget(sbAlram, 0, 2);
    grid->addWidget(Label4, 1, 0);
    grid->addWidget(edAlram_doc, 1, 1, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sbSet);
    buttons->addWidget(sbClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(time);
    layout->addWidget(cbLoop);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The window is held at its size hint, which is worked out again when the hour box is hidden
    // or shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(sbSet, &QPushButton::clicked, this, &TfrmGet_time_info::sbSetClick);
    connect(sbClose, &QPushButton::clicked, this, &TfrmGet_time_info::sbCloseClick);
    connect(cbLoop, &QCheckBox::clicked, this, &TfrmGet_time_info::cbLoopClick);
    connect(sbAlram, &QToolButton::clicked, this, &TfrmGet_time_info::sbAlramClick);
}

void TfrmGet_time_info::ShowAlarm(const AlarmInfo &info)
{
    SelectItem(cbSi, info.alram_sound_si, 12);
    cbLoop->setChecked(info.alram_isloop == 1);
    // setChecked does not emit clicked, so cbLoopClick does not run here and the hour box must be
    // shown or hidden directly.
    cbSi->setVisible(!cbLoop->isChecked());
    SelectItem(cbBun, info.alram_sound_bun, 0);
    SelectItem(cbCho, info.alram_sound_cho, 0);
    labAlram_sound_file->setText(info.alram_sound_filename);
    edAlram_doc->setText(info.alram_doc);
}

void TfrmGet_time_info::TakeAlarm(AlarmInfo &info) const
{
    info.alram_isloop = cbLoop->isChecked() ? 1 : 0;
    // The hidden hour box may still hold an earlier choice, so an hourly alarm stores the fixed
    // hour 12 instead.
    info.alram_sound_si = info.alram_isloop == 1 ? 12 : NumberOf(cbSi);
    info.alram_sound_bun = NumberOf(cbBun);
    info.alram_sound_cho = NumberOf(cbCho);
    info.alram_sound_filename = CutToBytes(labAlram_sound_file->text(), kAlarmTextBytes);
    info.alram_doc = CutToBytes(edAlram_doc->text(), kAlarmTextBytes);
}

void TfrmGet_time_info::sbSetClick()
{
    // close() ends an exec() as rejected for either button, so the caller must read this flag and
    // not the dialog's result.
    AlarmAccepted = 1;
    close();
}

void TfrmGet_time_info::sbCloseClick()
{
    close();
}

void TfrmGet_time_info::cbLoopClick()
{
    cbSi->setVisible(!cbLoop->isChecked());
}

void TfrmGet_time_info::sbAlramClick()
{
    QString start = labAlram_sound_file->text();
    // An empty label or a file that has since gone gives the dialog no useful starting point, so
    // the default sound takes its place.
    if (start.isEmpty() || !QFileInfo(start).isFile())
        start = DefaultAlarmSoundFile();
    QString chosen;
    if (g_chooser) {
        chosen = g_chooser(this, start);
    } else {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QString::fromUtf8("알람 사운드 (*.wav *.mp3)"));
        dialog.setDirectory(QFileInfo(start).absolutePath());
        dialog.selectFile(start);
        // A cancelled dialog leaves chosen empty, and the label then keeps its earlier path.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    // The path is kept as chosen: on a file system that tells case apart, a lower-cased
    // path would name another file.
    if (!chosen.isEmpty())
        labAlram_sound_file->setText(chosen);
}

void TfrmGet_time_info::SetSoundFileChooser(std::function<QString(QWidget *, const QString &)> chooser)
{
    g_chooser = std::move(chooser);
}

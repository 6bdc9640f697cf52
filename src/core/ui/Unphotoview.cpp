/*
 * Reads a picture file each time the dialog is shown and draws it at a fixed zoom or fitted to the
 * view. showEvent runs FormShow, which checks the path and fills picture_; the zoom buttons set
 * fit_ and scale_; both end in ShowPicture, which always scales from the untouched picture_, so
 * repeated zooming loses no quality. The path and folders must be set before the dialog is shown.
 */
#include "core/ui/Unphotoview.h"

#include "core/ui/Undialogrun.h"
#include "core/ui/Unopen_document.h"
#include "core/ui/Unsubgrid.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
struct ZoomStep
{
    const char *label;
    double scale;
};
// "-1.5" is 75 %, not 1/1.5.
const ZoomStep kZoom[7] = {{"-4.0", 0.25}, {"-2.0", 0.5}, {"-1.5", 0.75}, {"최적", 1.0},
                           {"1.5", 1.5},   {"2.0", 2.0},  {"4.0", 4.0}};
} // namespace

double TfrmPhotoView::ZoomScale(int tag)
{
    // A tag outside 0 to 6 gives the natural size instead of reading past the table.
    return tag >= 0 && tag < 7 ? kZoom[tag].scale : 1.0;
}

TfrmPhotoView::TfrmPhotoView(QWidget *owner) : QDialog(owner)
{
    auto *layout = new QVBoxLayout(this);
    ivPhoto = new QScrollArea(this);
    ivPhoto->setAlignment(Qt::AlignCenter);
    imgPhoto = new QLabel;
    imgPhoto->setAlignment(Qt::AlignCenter);
    ivPhoto->setWidget(imgPhoto);
    ivPhoto->setWidgetResizable(false);
    layout->addWidget(ivPhoto, 1);
    auto *buttons = new QHBoxLayout;
    for (int tag = 0; tag < 7; ++tag) {
        RadioButton[tag] = new QRadioButton(QString::fromUtf8(kZoom[tag].label), this);
        RadioButton[tag]->setProperty("tag", tag);
        buttons->addWidget(RadioButton[tag]);
        // toggled also fires for the button that is switched off; only the one switched on sets
        // the zoom.
        connect(RadioButton[tag], &QRadioButton::toggled, this, [this, tag](bool on) {
            if (on)
                RadioButton1Click(tag);
        });
    }
    // Checked after the connections, so this already runs RadioButton1Click and ShowPicture;
    // imgPhoto must exist by now, while picture_ is still null.
    RadioButton[kFitTag]->setChecked(true);
    buttons->addStretch();
    bcmdPrint = new QPushButton(QStringLiteral("Print"), this);
    bcmdClose = new QPushButton(QString::fromUtf8("닫기"), this);
    // Keeps Enter from starting a print.
    bcmdPrint->setAutoDefault(false);
    buttons->addWidget(bcmdPrint);
    buttons->addWidget(bcmdClose);
    layout->addLayout(buttons);
    connect(bcmdPrint, &QPushButton::clicked, this, &TfrmPhotoView::bcmdPrintClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmPhotoView::bcmdCloseClick);
    resize(800, 600);
}

void TfrmPhotoView::FormShow()
{
    setWindowTitle(PicturePath);
    // Cleared first, so that a refused or unreadable file does not leave the previous picture on
    // view.
    picture_ = QImage();
    const bool allowed = AllowedFolders.isEmpty() ||
                         std::any_of(AllowedFolders.begin(), AllowedFolders.end(),
                                     [this](const QString &f) { return IsInsideFolder(PicturePath, f); });
    if (allowed && QFileInfo(PicturePath).isFile()) {
        QImageReader reader(PicturePath);
        // Turns the picture by the orientation stored in the file, as cameras write it.
        reader.setAutoTransform(true);
        picture_ = reader.read();
    }
    bcmdPrint->setEnabled(!picture_.isNull());
    ShowPicture();
}

void TfrmPhotoView::RadioButton1Click(int tag)
{
    fit_ = tag == kFitTag;
    scale_ = ZoomScale(tag);
    ShowPicture();
}

QSize TfrmPhotoView::ShownSize() const
{
    if (picture_.isNull())
        return {};
    // A 400 x 300 picture at tag 2 (0.75) is shown at 300 x 225, whatever the window's size.
    if (!fit_)
        return (QSizeF(picture_.size()) * scale_).toSize();
    // The room is measured as if no scroll bars were shown, so bars left from a larger zoom do not
    // shrink the fit. A 1600 x 1200 picture in a room of 800 x 500 becomes 666 x 500.
    const QSize room = ivPhoto->maximumViewportSize();
    if (picture_.width() <= room.width() && picture_.height() <= room.height())
        return picture_.size(); // a small picture keeps its own size
    return picture_.size().scaled(room, Qt::KeepAspectRatio);
}

void TfrmPhotoView::ShowPicture()
{
    if (picture_.isNull()) {
        imgPhoto->clear();
        imgPhoto->resize(0, 0);
        return;
    }
    // A 3 x 1 picture at 0.25 rounds to 1 x 0, and scaling to an empty size would give a null
    // image.
    const QSize size = ShownSize().expandedTo(QSize(1, 1));
    // Nearest-neighbour, so enlarged pixels stay sharp squares.
    imgPhoto->setPixmap(QPixmap::fromImage(picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    imgPhoto->resize(size);
}

void TfrmPhotoView::bcmdPrintClick()
{
    if (!picture_.isNull())
        PrintPictureView(picture_);
}

void TfrmPhotoView::bcmdCloseClick()
{
    reject();
}

void TfrmPhotoView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPhotoView::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only the fitted size depends on the window; a fixed zoom needs no redraw.
    if (fit_)
        ShowPicture();
}

void ShowPhotoView(QWidget *owner, const QString &path, const QStringList &allowedFolders)
{
    TfrmPhotoView dialog(owner);
    dialog.PicturePath = path;
    dialog.AllowedFolders = allowedFolders;
    RunDialog(dialog);
}

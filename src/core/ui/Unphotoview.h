#pragma once
// `TfrmPhotoView`: shows one picture file with zoom steps and hands it to the desktop's
// picture program for printing.
#include <QDialog>
#include <QImage>
#include <QStringList>

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;

class TfrmPhotoView : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPhotoView(QWidget *owner = nullptr);

    QString PicturePath; // set by the caller before showing
    // The folders a picture may come from (the photo folders); a path outside all of them
    // is not read. Empty: any path the caller gives.
    QStringList AllowedFolders;

    QScrollArea *ivPhoto = nullptr;
    QLabel *imgPhoto = nullptr;
    QRadioButton *RadioButton[7] = {};
    QPushButton *bcmdPrint = nullptr; // "Print"
    QPushButton *bcmdClose = nullptr; // "닫기"

    // The zoom table: tag -> scale; tag 3 fits the picture into the view.
    static double ZoomScale(int tag);
    static constexpr int kFitTag = 3;

    void FormShow();
    void RadioButton1Click(int tag);
    void bcmdPrintClick();
    void bcmdCloseClick();

    const QImage &Picture() const { return picture_; }
    bool Fitting() const { return fit_; }
    double Scale() const { return scale_; }
    // The size the picture is shown at now.
    QSize ShownSize() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowPicture();

    QImage picture_;
    double scale_ = 1.0;
    bool fit_ = true;
};

// Shows the picture file over the owner; only inside one of the folders when any are given.
void ShowPhotoView(QWidget *owner, const QString &path, const QStringList &allowedFolders = {});

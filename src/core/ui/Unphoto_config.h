#pragma once
// `TfrmPhoto_config` "환경": the folder of one contact's files (the contact's PICPATH), and
// the default folder of all contacts (working_photo_path), which it stores at once.
#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;

class TfrmPhoto_config : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPhoto_config(QWidget *owner = nullptr);

    int Applied = 0;      // 1 after "적용"
    QString ChosenFolder; // the folder "적용" returned

    QLabel *labPicpath = nullptr; // set by the caller to the contact's folder
    QToolButton *sbSeekpicpath = nullptr;
    QToolButton *sbDefault = nullptr; // "기본경로:"
    QLabel *labDefault = nullptr;     // working_photo_path
    QPushButton *bcmdApply = nullptr;
    QPushButton *bcmdCancel = nullptr;

    void FormShow() {}
    void sbSeekpicpathClick();
    void sbDefaultClick();
    void bcmdApplyClick();
    void bcmdCancelClick();
};

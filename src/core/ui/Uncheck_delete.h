#pragma once
// `TfrmCheck_delete`: confirms removing an attached picture or document from a contact and
// asks whether its source file goes too.
#include <QDialog>

class QCheckBox;
class QPushButton;

class TfrmCheck_delete : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCheck_delete(QWidget *owner = nullptr);

    int DeleteConfirmed = 0; // 1 after "확인"

    QCheckBox *cbFile_delete = nullptr; // "목록에서 제거후 원본자료(이미지/문서파일)도 삭제함"
    QPushButton *bcmdOk = nullptr;
    QPushButton *bcmdCancel = nullptr;

    void FormShow() {}
    void bcmdOkClick();
    void bcmdCancelClick();
};

struct DeleteAttachmentAnswer
{
    bool confirmed = false;
    bool deleteFile = false; // the source file goes too
};

// Shows the dialog over the owner and reads it back.
DeleteAttachmentAnswer AskDeleteAttachment(QWidget *owner);

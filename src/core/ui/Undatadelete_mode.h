#pragma once
// `TfrmDatadelete_mode`: which contacts the contact list deletes.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

class TfrmDatadelete_mode : public QDialog
{
    Q_OBJECT
public:
    // The scopes; Cancelled also when the dialog was closed by its title bar.
    enum Target { Cancelled = -1, Current = 0, Marked = 1, Block = 2, AllFound = 3 };

    explicit TfrmDatadelete_mode(QWidget *owner = nullptr);

    int DeleteTarget = Cancelled;

    QRadioButton *rbAlone = nullptr;  // "현재 자료(막대가 올려진 자료) 만 삭제"
    QRadioButton *rbMask = nullptr;   // "☞ 표시된 모든 자료 삭제"
    QRadioButton *rbBlock = nullptr;  // "블럭 지정된 모든 자료 삭제"
    QRadioButton *rbSelect = nullptr; // "현재 화면에 검색된 모든 자료"
    QLabel *labSelect = nullptr;
    QPushButton *bcmdDelete = nullptr;
    QPushButton *bcmdCancel = nullptr;

    // "All found" is offered only to a user with the administrator flag.
    void SetAdministrator(bool administrator);

    void FormShow();
    void bcmdDeleteClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool administrator_ = true;
};

// Shows the dialog over the owner; returns the chosen scope (Cancelled when none).
int ChooseDeleteTarget(QWidget *owner, bool administrator);

#pragma once
// The exit question "종료 확인": continue on the left, exit on the right. The caller reads
// the result flag after the modal run.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmExit_program : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExit_program(QWidget *owner = nullptr);

    QLabel *labQuestion = nullptr;
    QPushButton *rxsbContinue = nullptr;
    QPushButton *rxsbExit = nullptr;

    unsigned char ExitConfirmed = 0; // 1 after rxsbExit

    void rxsbExitClick();
    void rxsbContinueClick();

    // Runs the question: the test answerer of Unmessage answers it when one is set,
    // otherwise the user does.
    void Ask();
};

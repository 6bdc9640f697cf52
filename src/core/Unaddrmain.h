#pragma once
// The main window. (Stand-in until the shell lands: a plain window.)
#include <QMainWindow>

class TfrmAddrmain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmAddrmain(QWidget *parent = nullptr);

    // UM_BRINGTOFRONT: restore from the tray or the task bar and come to the front.
    void BringToFront();
    // UM_CLOSEAPP: close without the exit question.
    void CloseWithoutAsking();
};

extern TfrmAddrmain *frmAddrmain;

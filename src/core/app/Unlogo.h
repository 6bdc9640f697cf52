#pragma once
// The splash window shown while the program starts.
#include <QWidget>

class QLabel;

class TfrmLogo : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmLogo(QWidget *parent = nullptr);
    QLabel *imgLogo = nullptr;

    // Bottom-right corner of the work area.
    void MoveToCorner();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

extern TfrmLogo *frmLogo;

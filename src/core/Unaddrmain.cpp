/*
 * Creates the main window and publishes it through frmAddrmain.
 */
#include "core/Unaddrmain.h"

#include <QLabel>

TfrmAddrmain *frmAddrmain = nullptr;

TfrmAddrmain::TfrmAddrmain(QWidget *parent) : QMainWindow(parent)
{
    frmAddrmain = this;
    setWindowTitle(QStringLiteral("Tarnwick"));
    setCentralWidget(new QLabel(QStringLiteral("Tarnwick"), this));
    resize(800, 600);
}

void TfrmAddrmain::BringToFront()
{
    // A hidden or minimized window must be shown first; raising alone would not restore it.
    if (isMinimized() || !isVisible())
        showNormal();
    raise();
    activateWindow();
}

void TfrmAddrmain::CloseWithoutAsking()
{
    close();
}

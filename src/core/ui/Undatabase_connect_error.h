#pragma once
// The notice shown when the main database (or the message server) cannot be reached.
#include <QDialog>

class QLabel;

class TfrmDatabase_connect_error : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDatabase_connect_error(QWidget *parent = nullptr);

    QLabel *labText = nullptr;
    QLabel *imgVista = nullptr;
    // The engine's own words about the failure, shown under the text; hidden when empty.
    QLabel *labDetail = nullptr;
    void SetDetail(const QString &text);

    // Opens the help page about connection problems in the document viewer.
    void imgVistaClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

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

    // The help about connection problems: the page of the document viewer when the viewer
    // is installed and a page is set; otherwise (and always beside it) what to check, in the
    // box itself, naming the database this PC reaches for.
    void imgVistaClick();
    QLabel *labHelp = nullptr;
    // The help text for the stored database settings.
    static QString HelpText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

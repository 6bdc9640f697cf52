#pragma once
// The print-mode chooser of the contact list, the sender-label dialog, and the dispatch from
// a chosen mode to its report.
#include "printing/Unprncards.h"
#include "printing/Unprnlabels.h"
#include "printing/Unprnlists.h"

#include "core/settings/Unsettings.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

constexpr int kPrintModeCancelled = 255;

// What a contact print needs besides the rows.
struct PrintContext
{
    PrintTitles titles;
    UserSettings user;     // captions and the sender's defaults
    QString photoFolder;   // photo_path
    FamilySource family;   // family rows of a contact (detail sheet)
};

// A report of one print mode, ready to preview or write.
class ModeReport
{
public:
    virtual ~ModeReport() = default;
    virtual report::TReport &Report() = 0;
};
// The report of a mode for the rows a scope chose; nullptr for a mode without a report
// (255, or 4 with an empty list). Mode 5 prints the saved sender label.
std::unique_ptr<ModeReport> MakeModeReport(int mode, const ContactRows &rows, const PrintContext &context,
                                           bool listHasRows = true);

class TfrmPrnmode : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrnmode(PrintTitles &titles, QWidget *parent = nullptr);

    int PrintMode = kPrintModeCancelled;
    int PrintScope = 0;

    // The sender-label dialog (true: print), the print settings dialog and the title input
    // (nullopt: cancelled); tests replace them.
    std::function<bool()> RunSenderLabelDialog;
    std::function<void()> RunPrintSettingsDialog;
    std::function<std::optional<QString>(const QString &current)> AskTitle;

    QLabel *labBanner = nullptr;
    QToolButton *sbPrnDetail_1 = nullptr; // 10
    QToolButton *sbPrnDetail_3 = nullptr; // 0
    QToolButton *sbPrnPhone = nullptr;    // 1
    QToolButton *SpeedButton2 = nullptr;  // 2
    QToolButton *SpeedButton3 = nullptr;  // 3
    QToolButton *SpeedButton5 = nullptr;  // 4
    QToolButton *SpeedButton7 = nullptr;  // 6
    QToolButton *SpeedButton11 = nullptr; // 9
    QToolButton *SpeedButton8 = nullptr;  // 7
    QToolButton *SpeedButton9 = nullptr;  // 8
    QToolButton *SpeedButton6 = nullptr;  // sender labels
    QToolButton *sbConfig1 = nullptr;     // title 10
    QToolButton *SpeedButton12 = nullptr; // title 0
    QToolButton *SpeedButton13 = nullptr; // title 1
    QToolButton *sbPrncfg = nullptr;
    QPushButton *bcmdClose = nullptr;
    QButtonGroup *rgPrnmode = nullptr;

    void sbPrnDetail_3Click(int tag);
    void SpeedButton6Click();
    void sbConfig1Click(int tag);
    void bcmdCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void RefreshTitleCaptions();
    PrintTitles &titles_;
};

// The sender's own label: edits the saved SenderLabel; Print saves it and closes with 1.
class TfrmPrnmode_mylabel : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrnmode_mylabel(const UserSettings &user, QWidget *parent = nullptr);
    int Flag = 0;

    QLineEdit *edAddr1 = nullptr;
    QLineEdit *edAddr2 = nullptr;
    QLineEdit *edSosok = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edJonching = nullptr;
    QLineEdit *edZipcode = nullptr;
    QRadioButton *rbSmall = nullptr;
    QRadioButton *rbLarge = nullptr;
    QSpinBox *seNum = nullptr;
    QPushButton *bcmdPrint = nullptr;
    QPushButton *bcmdCancel = nullptr;

    void FormShow();
    void bcmdPrintClick();
    void bcmdCancelClick();

private:
    UserSettings user_;
};

// The contact list's print button: chooser, then the mode's report in the preview.
void PrintContactList(QWidget *parent, const ContactPrintSource &source, PrintContext context);

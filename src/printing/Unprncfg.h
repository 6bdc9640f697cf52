#pragma once
// The print settings dialog: margins, label geometry, fonts, first label positions and label
// options of prnsetup.ini. Numbers out of their ranges (or not numbers) are refused with a
// message and nothing is saved.
#include "printing/Unprnsetup.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;

class TfrmPrnCfg : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrnCfg(QWidget *parent = nullptr);

    QTabWidget *pcMain = nullptr;
    // Margins of entries 0-3: top, left, right, bottom.
    std::array<std::array<QLineEdit *, 4>, 4> edMargins{};
    QComboBox *cbFont0 = nullptr;
    QLineEdit *edPrnbottom = nullptr;
    std::array<QLineEdit *, 4> edHeight{}; // entries 1-3 (index 0 unused)
    std::array<QLineEdit *, 4> edSpace{};
    std::array<QCheckBox *, 4> cbBoderline{};
    std::array<QComboBox *, 4> cbFont{};
    std::array<QCheckBox *, 3> cbBold{}; // entries 1, 2
    // Font sizes of entries 1 and 2: addr, office, branch, duty, name.
    std::array<std::array<QSlider *, 5>, 3> tbFontsize{};
    std::array<QLineEdit *, 4> edStart{}; // entries 1-3
    QButtonGroup *rgZipcode = nullptr;    // rbZipcode, rbMan, rbOffice, rbOffice2, rbAddr
    QLineEdit *edJonching_office = nullptr;
    QCheckBox *cbNamespace = nullptr;
    QCheckBox *cbNo_officeinfo = nullptr;
    QToolButton *sbDefault0 = nullptr;
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdClose = nullptr;

    void FormShow();
    void sbDefault0Click();
    // False (with a message) when a value is refused.
    bool bcmdSaveClick();
    void StartFieldExit(int entry);
    void SketchClick(int entry, int position);

    const PrintLayout &Layout() const { return layout_; }

private:
    void FillControls();
    bool ReadControls(PrintLayout &layout, QString &error) const;
    PrintLayout layout_;
};

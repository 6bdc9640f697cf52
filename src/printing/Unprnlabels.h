#pragma once
// Address labels (print modes 2 small, 3 large, 8 parcel) and the sender's own labels (mode
// 5). Each report loads prnsetup.ini anew at the start of every run: margins, column space,
// label height, border, fonts and the first position come from the sheet's layout entry,
// the label options from entry 0. Positions run down each column, then across. Every text of
// a label stays inside its border and clear of the others: where it does not fit its designed
// place it wraps in the room the label leaves it, then shrinks; where the texts under it leave
// it too little room at the sizes of the set-up, they shrink together with it; a name or title
// held to its line at the bottom of the label wraps upwards into the room of the texts above
// it where the label holds its texts no other way; and it is cut (with "…") only beyond what
// that room holds with all of them at the smallest size.
#include "printing/Unprnrules.h"
#include "printing/Unprnsetup.h"
#include "printing/Unreport.h"

#include <QHash>

#include <memory>

enum class LabelSheet { Small, Large, Parcel };

// Fitted texts of one run by text, font and box: a sheet of many labels measures each
// distinct text that does not fit as it stands once. The owner clears it at the start of every run (the settings, and so
// the fonts, may have changed). Bounded, so a run of a million distinct addresses keeps no
// million entries.
class LabelTextFits
{
public:
    // The result stays valid until the next call.
    const report::FittedLines &Fit(const QFont &font, const QString &text, const QSizeF &box, double designedStep);
    void Clear() { fits_.clear(); }

    struct Key
    {
        QString text;
        QString family;
        qint64 width, height, points, step; // hundredths
        int weight;
        bool italic;
        bool operator==(const Key &) const = default;
    };

private:
    QHash<Key, report::FittedLines> fits_;
    report::FittedLines plain_; // the last text that fitted as it stood
};
size_t qHash(const LabelTextFits::Key &key, size_t seed = 0);

struct LabelSheetGeometry
{
    int columns;
    int rows;
    int entry;        // layout entry
    double bandWidth; // as designed
    double bandHeight;
};
LabelSheetGeometry GeometryOf(LabelSheet sheet);
LabelSheet SheetOfMode(int mode); // 2 small, 3 large, 8 parcel

// The address labels of the rows (already chosen by scope, in list order).
class TAddressLabels
{
public:
    TAddressLabels(LabelSheet sheet, ContactRows rows);
    report::TReport &Report() { return report_; }
    LabelSheet Sheet() const { return sheet_; }
    // The layout the last run used (for tests and the chooser).
    LabelLayout Layout() const { return layoutKind_; }

private:
    void BeforePrint();
    void Label(int slot, double width, std::vector<report::Band> &out);

    LabelSheet sheet_;
    ContactRows rows_;
    report::TReport report_;
    PrintLayout layout_;
    LabelLayout layoutKind_ = LabelLayout::Plain;
    struct Slot
    {
        int row;  // -1: a blank position
        int kind; // the row's address kind
    };
    std::vector<Slot> slots_;
    LabelTextFits fits_;
    // The fonts of the run's layout, made once per run: every label shares them.
    struct Fonts
    {
        QFont postcode, addr, office, branch, duty, name, small, memo;
    } fonts_;
};

// The sender's labels: (skip - 1) empty positions, then `copies` labels.
class TSenderLabels
{
public:
    explicit TSenderLabels(const SenderLabel &label);
    report::TReport &Report() { return report_; }

private:
    void BeforePrint();
    void Label(int slot, double width, std::vector<report::Band> &out);

    SenderLabel label_;
    report::TReport report_;
    PrintLayout layout_;
    int blanks_ = 0;
    LabelTextFits fits_;
};

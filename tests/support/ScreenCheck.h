#pragma once
// Checks of what a window's picture shows: the texts of its visible parts and whether the
// grabbed image holds more than one flat colour.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QWidget;

// The texts a user sees in the window as it is shown now: its title, the captions of
// labels, buttons, group boxes and tabs, the contents of edit and combo boxes, and the
// cells and headers of lists and tables (rows up to a screenful). Hidden parts (another
// tab's page, a closed panel) are left out.
QStringList ShownTexts(QWidget *window);

// The expected texts that no shown text contains (empty when all are shown). A '&' that
// marks a shortcut letter does not count.
QStringList MissingTexts(QWidget *window, const QStringList &expected);

// True when the picture has at least `colours` distinct colours: a window that drew
// nothing, or a blank grab, has one.
bool HasContent(const QImage &image, int colours = 3);

// One window of a picture table: how to build it (ready to grab, with its sample data),
// the picture's file name, and what it must show.
struct ScreenCase
{
    const char *what;
    const char *file;
    std::function<std::unique_ptr<QWidget>()> make;
    QString title;         // the window title, exactly; empty: not checked
    QStringList texts;     // texts the window must show
};

// Grabs the case's window into its file and checks title, texts and content.
void CheckScreenCase(const ScreenCase &c);
// Each case in turn, named in the failures it gives.
void CheckScreenCases(const std::vector<ScreenCase> &cases);

/*
 * Reads back the texts a window displays and judges whether its grabbed picture has anything drawn
 * on it. ShownTexts walks the window and its visible descendants, MissingTexts compares the result
 * with the expected texts, and CheckScreenCase turns both checks into test failures for one
 * window. Texts come from the widgets themselves, not from the picture.
 */
#include "ScreenCheck.h"

#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

namespace {

// Upper limit on the rows read from one view; an expected text that first occurs in row 61 is
// reported as missing.
constexpr int kRowsShown = 60;

void AddText(QStringList &texts, const QString &text)
{
    const QString t = text.trimmed();
    if (!t.isEmpty())
        texts << t;
}

// The header row of a table or tree when it is shown.
const QHeaderView *HeaderOf(const QAbstractItemView *view)
{
    if (auto *table = qobject_cast<const QTableView *>(view))
        return table->horizontalHeader();
    if (auto *tree = qobject_cast<const QTreeView *>(view))
        return tree->header();
    return nullptr;
}

// Reads the direct children of the view's root index, so rows nested deeper in a tree are not
// collected.
void AddModel(QStringList &texts, const QAbstractItemView *view, const QWidget *window)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const int rows = std::min(model->rowCount(view->rootIndex()), kRowsShown);
    const int columns = model->columnCount(view->rootIndex());
    const QHeaderView *header = HeaderOf(view);
    if (header && header->isVisibleTo(window))
        for (int c = 0; c < columns; ++c)
            if (!header->isSectionHidden(c))
                AddText(texts, model->headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            AddText(texts, model->index(r, c, view->rootIndex()).data().toString());
}

} // namespace

QStringList ShownTexts(QWidget *window)
{
    QStringList texts;
    AddText(texts, window->windowTitle());
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        // Visibility is taken relative to the window, so a window that is not on screen can be
        // read as well.
        if (w != window && !w->isVisibleTo(window))
            continue;
        // A line edit that masks its input adds nothing, because the user does not see its
        // characters.
        if (auto *l = qobject_cast<QLabel *>(w))
            AddText(texts, l->text());
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            AddText(texts, b->text());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            AddText(texts, e->echoMode() == QLineEdit::Normal ? e->text() : QString());
        else if (auto *cb = qobject_cast<QComboBox *>(w))
            AddText(texts, cb->currentText());
        else if (auto *pt = qobject_cast<QPlainTextEdit *>(w))
            AddText(texts, pt->toPlainText());
        else if (auto *te = qobject_cast<QTextEdit *>(w))
            AddText(texts, te->toPlainText());
        else if (auto *tb = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tb->count(); ++i)
                AddText(texts, tb->tabText(i));
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            // A header is an item view too. Its captions are read together with its table or tree,
            // and going through it here would add the cells of the shared model a second time.
            if (!qobject_cast<QHeaderView *>(w))
                AddModel(texts, v, window);
        }
        if (auto *g = qobject_cast<QGroupBox *>(w))
            AddText(texts, g->title());
    }
    return texts;
}

// A match is a case-sensitive substring of one shown text. With '&' dropped on both sides, an
// expected "R & D" fits a caption written "R && D", and the returned texts keep their original
// spelling.
QStringList MissingTexts(QWidget *window, const QStringList &expected)
{
    QStringList shown = ShownTexts(window);
    for (QString &s : shown)
        s.remove(QLatin1Char('&'));
    QStringList missing;
    for (const QString &want : expected) {
        QString w = want.trimmed();
        w.remove(QLatin1Char('&'));
        const bool found = std::any_of(shown.cbegin(), shown.cend(), [&](const QString &s) { return s.contains(w); });
        if (!found)
            missing << want;
    }
    return missing;
}

bool HasContent(const QImage &image, int colours)
{
    if (image.isNull())
        return false;
    QSet<QRgb> seen;
    // Samples roughly 200 points per axis: a 1280x800 picture is read at every 6th column and 4th
    // row. The minimum of 1 keeps the loops moving on pictures smaller than 200 pixels.
    const int stepX = std::max(1, image.width() / 200);
    const int stepY = std::max(1, image.height() / 200);
    for (int y = 0; y < image.height(); y += stepY)
        for (int x = 0; x < image.width(); x += stepX) {
            seen.insert(image.pixel(x, y));
            if (seen.size() >= colours)
                return true;
        }
    return false;
}

void CheckScreenCase(const ScreenCase &c)
{
    std::unique_ptr<QWidget> window = c.make();
    // A fatal assertion returns from this function only, so the remaining cases of a table still
    // run.
    ASSERT_TRUE(window);
    const QImage shot = SaveScreenshot(window.get(), QString::fromUtf8(c.file));
    EXPECT_TRUE(HasContent(shot)) << c.file;
    EXPECT_GT(shot.width(), 100) << c.file;
    EXPECT_GT(shot.height(), 50) << c.file;
    if (!c.title.isEmpty()) {
        EXPECT_EQ(window->windowTitle(), c.title);
    }
    // Comparing with an empty list makes the failure print the missing texts, next to those that
    // were found.
    EXPECT_EQ(MissingTexts(window.get(), c.texts), QStringList()) << "shown: "
                                                                   << ShownTexts(window.get()).join(" | ").toStdString();
    window->hide();
}

void CheckScreenCases(const std::vector<ScreenCase> &cases)
{
    for (const ScreenCase &c : cases) {
        // Lives for one round of the loop, so a failure is labelled with its own case.
        SCOPED_TRACE(c.what);
        CheckScreenCase(c);
    }
}

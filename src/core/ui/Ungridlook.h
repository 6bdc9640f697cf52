#pragma once
// How every list grid is set up: read-only cells, whole rows chosen one at a time, no row
// titles at the left; the few grids that differ say so in the GridLook they pass. Part of
// the look of every grid (`Unsubgrid`), kept apart so the day view shares it.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

struct GridLook
{
    QAbstractItemView::SelectionBehavior select = QAbstractItemView::SelectRows;
    QAbstractItemView::SelectionMode selection = QAbstractItemView::SingleSelection;
    int rowHeight = 0;        // pixels; 0 keeps the style's height
    bool rowTitles = false;   // the row header at the left
    bool stretchLast = false; // the last column takes the width that is left
    bool wordWrap = true;     // false keeps every cell on one line
};

inline void SetupGrid(QTableView *grid, const GridLook &look = {})
{
    if (!grid)
        return;
    grid->setSelectionBehavior(look.select);
    grid->setSelectionMode(look.selection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (!look.rowTitles)
        grid->verticalHeader()->hide();
    if (look.rowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(look.rowHeight);
    if (look.stretchLast)
        grid->horizontalHeader()->setStretchLastSection(true);
    if (!look.wordWrap)
        grid->setWordWrap(false);
}

#pragma once
// Unit Unofficeui: the small pieces the office's windows share: the title strip of a list
// window and a grid that keeps its dataset's cursor with it.
#include <QString>

class QLabel;
class QTableView;
class QWidget;
class SqlDataSet;

// The title strip of a list window: the text in black, bold, on the branding's title
// picture ("System\" + pic_list_title_batang) when there is one.
QLabel *MakeTitleStrip(QWidget *parent, const QString &text);

// Keeps a grid's current row and its dataset's cursor together (the grid moves the cursor
// only while the dataset browses).
void FollowCursor(QTableView *grid, SqlDataSet *dataSet);

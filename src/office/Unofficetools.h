#pragma once
// The office tools the main window and the record editor reach: the cash book (list window
// of tag 13), the work log (tag 16) and the record editor's cash page "tsCash"; and the
// title strip the office's list windows share.
#include <QString>

class QLabel;
class QWidget;

void RegisterOfficeTools();

// The title strip of a list window: the text in black, bold, on the branding's title
// picture ("System\" + pic_list_title_batang) when there is one.
QLabel *MakeTitleStrip(QWidget *parent, const QString &text);

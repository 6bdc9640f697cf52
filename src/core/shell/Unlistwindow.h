#pragma once
// The list windows the main window hosts in its panel `pnView`, one at a time, chosen by the
// tag of the tool button or menu item that asks for them: 0 contact list, 4 schedule,
// 9 customer statistics, 12 call log, 13 cash book, 15 call statistics, 16 work log.
// Each subsystem registers the factory of its window at start; a tag without a factory
// leaves the main window as it is.
#include <functional>

class QWidget;

// What the main window asks of an open list window besides closing it.
class TListWindow
{
public:
    virtual ~TListWindow() = default;
    // The window is asked for again while it is open: show the list afresh instead of being
    // recreated. The contact list clears its quick search, selects its start tab and reloads
    // without filter or order.
    virtual void RefreshList() {}
};

// Builds the window of a tag with `pnView` as owner and parent; the main window shows it.
// The window should set WA_DeleteOnClose; the main window deletes it later otherwise. A
// window that fills a data module slot must clear the slot only while it still points at
// itself: the window that replaces it may already have taken the slot.
using ListWindowFactory = std::function<QWidget *(QWidget *pnView)>;

namespace listwindow {
constexpr int kContactList = 0;
constexpr int kSchedule = 4;
constexpr int kCustomerStatistics = 9;
constexpr int kCallLog = 12;
constexpr int kCashBook = 13;
constexpr int kCallStatistics = 15;
constexpr int kWorkLog = 16;
} // namespace listwindow

// An empty factory removes the tag.
void RegisterListWindow(int tag, ListWindowFactory factory);
ListWindowFactory FindListWindow(int tag);

// Dialogs of a subsystem that the main window's menu opens modally, registered by the
// subsystem at start; the menu item of a dialog nobody registered stays disabled.
using MenuDialogOpener = std::function<void(QWidget *parent)>;

namespace menudialog {
constexpr int kConvertItems = 1; // "특정 항목 일괄 변경"
} // namespace menudialog

void RegisterMenuDialog(int id, MenuDialogOpener opener);
MenuDialogOpener FindMenuDialog(int id);

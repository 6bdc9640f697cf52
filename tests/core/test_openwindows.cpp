// The registry of open windows: its slots belong to one run of the data module, so a window
// of an earlier run (a list, an editor) is never found by the next one, and the jumps into
// the list reach the list that is open now.
#include "core/data/Undm.h"
#include "core/services/OpenWindows.h"
#include "TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecordingList : public ContactListWindow
{
public:
    QStringList shown;
    QStringList created;
    void ShowCustomer(const CustomerSummary &summary) override { shown << summary.OID; }
    void NewCustomerFromCall(const CurrentCallRecord &call, const CustomerSummary &summary) override
    {
        created << call.TELNO + QLatin1Char('/') + summary.OID;
    }
};

} // namespace

TEST(OpenWindows, SlotsLiveAsLongAsTheDataModule)
{
    TempProgramFolder folder;
    RecordingList list;
    QWidget editor;
    CustomerSummary summary;
    summary.OID = QStringLiteral("addr-1");
    CurrentCallRecord call;
    call.TELNO = QStringLiteral("02)588-1234");
    {
        TDm dm;
        TOpenWindows *forms = Forms();
        EXPECT_EQ(Forms(), forms);
        // No list open: the jumps go nowhere.
        forms->ShowCustomerInList(summary);
        forms->NewCustomerFromCall(call, summary);
        forms->frmListdata = &list;
        forms->frmEditdata = &editor;
        Forms()->ShowCustomerInList(summary);
        Forms()->NewCustomerFromCall(call, summary);
        EXPECT_EQ(list.shown, QStringList{"addr-1"});
        EXPECT_EQ(list.created, QStringList{"02)588-1234/addr-1"});
    }
    // The next runs start with empty slots, also where a new data module takes the memory of
    // the one before.
    for (int run = 0; run < 4; ++run) {
        auto dm = std::make_unique<TDm>();
        EXPECT_EQ(Forms()->frmListdata, nullptr) << run;
        EXPECT_TRUE(Forms()->frmEditdata.isNull()) << run;
        Forms()->frmListdata = &list;
        Forms()->frmEditdata = &editor;
    }
    // Without a data module the slots are their own, and empty.
    EXPECT_EQ(Forms()->frmListdata, nullptr);
    EXPECT_EQ(list.shown.size(), 1);
}

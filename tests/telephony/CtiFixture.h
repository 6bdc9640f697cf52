#pragma once
// The telephony tests' fixture: the contact book's database fixture with the telephony
// subsystem registered, its caller panel standing alone, the main window's tray state under
// the test's control, and helpers for rings and the pop-ups on the screen.
#include "telephony/engine/Unctiengine.h"
#include "telephony/ui/Unctifront.h"
#include "telephony/Untelephony.h"
#include "telephony/ui/Unctipopup.h"
#include "LookupSettle.h"

#include "../contacts/ContactFixture.h"
#include "core/services/OpenWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

// A contact list as the data module sees it, recording the jumps it is asked for.
class FakeContactList : public ContactListWindow
{
public:
    QStringList shown;
    QList<CustomerSummary> created;
    void ShowCustomer(const CustomerSummary &summary) override { shown << summary.OID; }
    void NewCustomerFromCall(const CurrentCallRecord &, const CustomerSummary &summary) override
    {
        created << summary;
    }
};

class CtiDatabaseTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        RegisterTelephonySubsystem();
        front = new TCtiFront();
        SetCtiFront(front);
        front->inTray = [this] { return tray; };
        CtiSettings &cti = Dm->CtiSettings;
        cti = CtiSettings();
        cti.is_info_save = 1;
        cti.autorun = 1;
        cti.view_time = 0;
    }
    void TearDown() override
    {
        CloseAllPopups();
        Forms()->frmListdata = nullptr;
        SetCtiFront(nullptr);
        delete front;
        RegisterTelephony(nullptr);
        ContactDatabaseTest::TearDown();
    }

    static CtiEventRecord Ring(const QString &number, const QString &callee = QString(), char logFlag = ' ')
    {
        CtiEventRecord e;
        e.SetLine('1');
        e.SetCommand('I');
        e.SetTime(QDateTime::currentDateTime());
        e.SetText(CtiField::str, number);
        e.SetText(CtiField::callee, callee);
        e.SetLogFlag(logFlag);
        return e;
    }

    int Rows(const QString &where = QStringLiteral("1 = 1"), const QVariantList &values = {})
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM CTI WHERE ") + where, values).toInt();
    }

    // Every look-up handed over so far has answered and its answer is taken (LookupSettle.h).
    static bool SettleLookups(int ms = 10000) { return SettleCallerLookups(ms); }

    // A ring handed to the engine, and its look-up's answer taken.
    static void RingAndSettle(const CtiEventRecord &event)
    {
        OnCtiRing(nullptr, event);
        EXPECT_TRUE(SettleLookups()) << "the look-up never answered";
    }

    template <typename T>
    static QList<T *> Open()
    {
        QList<T *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                found << t;
        return found;
    }

    static void CloseAllPopups()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TCtiPopup *>(w) || qobject_cast<TfrmCtiCallmini *>(w) || qobject_cast<TfrmCtiNew *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TCtiFront *front = nullptr;
    bool tray = false;
};

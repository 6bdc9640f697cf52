// The stand-ins of the neighbouring subsystems and their registration.
#include "core/services/Messaging.h"
#include "core/services/Printing.h"
#include "core/services/Telephony.h"

#include "core/settings/Unpathfunction.h"
#include "core/data/Unrecordoid.h"

#include <QDateTime>

namespace {
template <typename T>
std::unique_ptr<T> &Slot()
{
    // One slot exists per service type. It is made on the first call, so registering works even
    // from the static initialiser of another source file.
    static std::unique_ptr<T> slot;
    return slot;
}

template <typename T>
T &Get()
{
    auto &slot = Slot<T>();
    if (!slot)
        slot = std::make_unique<T>();
    return *slot;
}
} // namespace

void TelephonyService::LoadCtiSettings(CtiSettings &settings)
{
    settings = CtiSettings();
    settings.rec_path = GetExeRelativePath(QStringLiteral(".\\Data_Voice"));
}

void TelephonyService::NewCallRecord(CurrentCallRecord &record, const QString &direction)
{
    // Cleared first, so that no field of the previous call carries over into the new one.
    record = CurrentCallRecord();
    record.OID = NewRecordOid();
    record.SUBAL = direction;
    record.NAME = QString::fromUtf8("미확인");
    // Both fields get the same clock reading, so they are equal until something changes one of
    // them.
    record.CSTIME = record.CETIME = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void TelephonyService::LinkCallsToCustomer(const QString &, const QString &, const QString &, const QStringList &) {}

void TelephonyService::OpenDialPad(QWidget *, const QStringList &, int, const CurrentCallRecord &) {}

TelephonyService &Telephony()
{
    return Get<TelephonyService>();
}

// Destroys whatever the slot held, so a reference taken from Telephony() before this call is no
// longer valid; fetch it again after registering.
void RegisterTelephony(std::unique_ptr<TelephonyService> service)
{
    Slot<TelephonyService>() = std::move(service);
}

void MessagingService::LoadSmsSettings(SmsSettings &settings)
{
    settings = SmsSettings();
}

void MessagingService::OpenSmsWindow(QWidget *, const QList<SmsRecipient> &) {}

MessagingService &Messaging()
{
    return Get<MessagingService>();
}

void RegisterMessaging(std::unique_ptr<MessagingService> service)
{
    Slot<MessagingService>() = std::move(service);
}

void PrintingService::LoadPrintTitles(PrintTitles &titles)
{
    titles = PrintTitles();
}

void PrintingService::PrintContactList(QWidget *, const ContactPrintRows &) {}
void PrintingService::OpenPrintSettings(QWidget *) {}
void PrintingService::OpenHonorifics(QWidget *) {}

PrintingService &Printing()
{
    return Get<PrintingService>();
}

// The slot owns the service until the next registration or the end of the program.
void RegisterPrinting(std::unique_ptr<PrintingService> service)
{
    Slot<PrintingService>() = std::move(service);
}

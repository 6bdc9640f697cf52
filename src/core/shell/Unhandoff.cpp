#include "core/shell/Unhandoff.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/services/Messaging.h"
#include "core/services/Telephony.h"
#include "core/ui/Undatatoexcel.h"

#include <QScreen>
#include <QWidget>

namespace {

ExcelExportHandler &ExportHandler()
{
    static ExcelExportHandler handler;
    return handler;
}



bool HasRows(SqlDataSet *dataSet)
{
    return dataSet && dataSet->IsActive() && !dataSet->IsEmpty();
}

// A text of the current row cut to a NUL-terminated field of fieldSize bytes.
QString RowField(const SqlDataSet &dataSet, const QString &name, int fieldSize)
{
    return CutToBytes(dataSet.AsString(name), fieldSize - 1);
}

} // namespace

void CopyContactToCallRecord(CurrentCallRecord &record, SqlDataSet *dataSet)
{
    if (!HasRows(dataSet))
        return;
    record.NAME = RowField(*dataSet, QStringLiteral("NAME"), 42);
    record.OFFICE = RowField(*dataSet, QStringLiteral("OFFICE"), 55);
    record.BRANCH = RowField(*dataSet, QStringLiteral("BRANCH"), 22);
    record.CONCERN1 = RowField(*dataSet, QStringLiteral("CONCERN1"), 22);
    record.CONCERN2 = RowField(*dataSet, QStringLiteral("CONCERN2"), 42);
    record.JUMINNO = RowField(*dataSet, QStringLiteral("JUMINNO"), 16);
    record.ADDROID = RowField(*dataSet, QStringLiteral("OID"), 22);
}

QStringList DialPadNumbers(const QString &number, SqlDataSet *customer)
{
    QStringList numbers{number};
    if (!HasRows(customer))
        return numbers;
    const std::pair<const char *, const char *> phones[] = {
        {"HPHONE", "휴. "}, {"TEL1", "집. "}, {"TEL2", "회. "}, {"TEL3", "회. "}};
    for (const auto &[field, prefix] : phones) {
        const QString value = customer->AsString(QLatin1String(field)).trimmed();
        if (!value.isEmpty())
            numbers << QString::fromUtf8(prefix) + value;
    }
    return numbers;
}

void DialContact(const QString &number, SqlDataSet *customer, QWidget *owner)
{
    CurrentCallRecord local;
    CurrentCallRecord &outgoing = Dm ? Dm->OutgoingCallRecord : local;
    outgoing = CurrentCallRecord();
    Telephony().NewCallRecord(outgoing, QString::fromUtf8("걸기"));
    CopyContactToCallRecord(outgoing, customer);
    const QStringList numbers = DialPadNumbers(number, customer);
    // The contact's first number is chosen when it has one.
    Telephony().OpenDialPad(owner, numbers, numbers.size() > 1 ? 1 : 0, outgoing);
}

void SizeSmsWindow(QWidget *window)
{
    if (!window)
        return;
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    window->setWindowState(Qt::WindowNoState);
    window->setFixedSize(980, 650);
    if (const QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - QPoint(980 / 2, 650 / 2));
}

void OpenSmsWindow(const QString &name, const QString &number, QWidget *owner)
{
    QList<SmsRecipient> recipients;
    if (number.size() >= 10)
        recipients.append({name, number});
    Messaging().OpenSmsWindow(owner, recipients);
}

void ExportGridToExcel(QTableView *grid, const QString &title, bool memoFlag, bool titleFlag)
{
    RunExcelExport(grid, title, memoFlag, titleFlag);
}

void RunExcelExport(QTableView *grid, const QString &title, bool memoFlag, bool titleFlag)
{
    const QString cut = CutToBytes(title, 379);
    if (ExportHandler())
        ExportHandler()(grid, cut, memoFlag, titleFlag);
    else
        ShowExcelExportDialog(grid, cut, memoFlag, titleFlag);
}

void SetExcelExportHandler(ExcelExportHandler handler)
{
    ExportHandler() = std::move(handler);
}

void OpenMailClient(const QString &address)
{
    // The contact list and the record editor call this for an address of at least six
    // characters; no mail program is started.
    Q_UNUSED(address);
}

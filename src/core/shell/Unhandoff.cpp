/*
 * Forwards calls, messages and exports to the services that carry them out, after cutting contact
 * fields and titles to size. Web and mail text first passes CheckedWebAddress or MailtoAddress,
 * and the functions here hand on the rebuilt result, not the typed text. All opening meets in
 * OpenWithDesktop, and the OrTell functions add a message over the asking window. Two process-wide
 * functions, one for the export and one for opening, replace the real targets while they are set.
 */
#include "core/shell/Unhandoff.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/services/Messaging.h"
#include "core/services/Telephony.h"
#include "core/ui/Undatatoexcel.h"
#include "core/ui/Unmessage.h"
#include "core/platform/Process.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QDir>
#include <QUrl>
#include <QWidget>

namespace {

ExcelExportHandler &ExportHandler()
{
    static ExcelExportHandler handler;
    return handler;
}

std::function<bool(const QString &)> &PageOpener()
{
    static std::function<bool(const QString &)> opener;
    return opener;
}

bool HasBlankOrControl(const QString &text)
{
    // The format category catches invisible characters that isSpace misses, such as a zero-width
    // space or a text-direction mark, which could make an address read differently from what it
    // is.
    for (const QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

bool HasRows(SqlDataSet *dataSet)
{
    return dataSet && dataSet->IsActive() && !dataSet->IsEmpty();
}

// A text of the current row cut to a NUL-terminated field of fieldSize bytes.
QString RowField(const SqlDataSet &dataSet, const QString &name, int fieldSize)
{
    // fieldSize counts the closing NUL, so a field of 42 keeps at most 41 bytes of text.
    return CutToBytes(dataSet.AsString(name), fieldSize - 1);
}

} // namespace

void CopyContactToCallRecord(CurrentCallRecord &record, SqlDataSet *dataSet)
{
    // The record is left as it was, not cleared, so a caller that reuses one must reset it first,
    // as DialContact does.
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
    // The given number stays first, untrimmed, and repeats are kept: a number that is also in
    // HPHONE appears twice, the second time behind its prefix.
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
    // Without a data module the call still goes ahead on a local record, which ends with this
    // function. The reset drops the previous contact's fields, which would otherwise remain when
    // the customer has no row.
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
    // Changing the flags hides a window that was visible, so the caller has to show it afterwards.
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    window->setWindowState(Qt::WindowNoState);
    window->setFixedSize(980, 650);
    // On a free area of 1920 x 1040 starting at 0,0 the centre is 959,519, which puts the corner
    // at 469,194.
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
    // Cut before the choice, so a handler and the dialog get the same title.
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

std::optional<QString> CheckedWebAddress(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || HasBlankOrControl(t))
        return std::nullopt;
    // A text without a scheme of its own is a bare host ("www.x.co.kr", "x.com:8080/a").
    static const QRegularExpression kScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
    const bool hasScheme = kScheme.match(t).hasMatch();
    const QUrl url(hasScheme ? t : QStringLiteral("http://") + t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}


std::optional<QString> MailtoAddress(const QString &address)
{
    const QString a = address.trimmed();
    if (a.size() < 6 || HasBlankOrControl(a) || a.count(QLatin1Char('@')) != 1)
        return std::nullopt;
    // Characters that end the address part of a mailto URL or start another recipient.
    static const QString kRefused = QStringLiteral("?&#%,;:<>\"\\/()[]");
    for (const QChar c : a)
        if (kRefused.contains(c))
            return std::nullopt;
    const int at = a.indexOf(QLatin1Char('@'));
    const QString local = a.left(at);
    const QString domain = a.mid(at + 1);
    if (local.isEmpty() || !domain.contains(QLatin1Char('.')) || domain.startsWith(QLatin1Char('.'))
        || domain.endsWith(QLatin1Char('.')))
        return std::nullopt;
    // The listed signs stay unescaped, so the local part "a+b" is kept as it is; characters
    // outside ASCII are percent-encoded as UTF-8.
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(local, "!$'*+="))
           + QLatin1Char('@') + QString::fromLatin1(QUrl::toPercentEncoding(domain));
}


bool OpenMailClient(const QString &address)
{
    const std::optional<QString> mailto = MailtoAddress(address);
    // A false from here shows no message; a later failure does, without an owner window. The
    // lambda holds its own copy of the address because it can run after this function has
    // returned.
    return mailto && OpenWithDesktop(*mailto, [a = *mailto] { ShowMessage(NoProgramText(a), nullptr); });
}

void OpenMailClientOrTell(const QString &address, QWidget *owner)
{
    const std::optional<QString> mailto = MailtoAddress(address);
    if (!mailto) {
        ShowMessage(QString::fromUtf8("E-Mail 주소가 올바르지 않습니다. 주소를 확인해 주세요."), owner);
        return;
    }
    OpenWithDesktopOrTell(*mailto, owner);
}

bool OpenWebAddress(const QString &text)
{
    const std::optional<QString> address = CheckedWebAddress(text);
    return address && OpenWithDesktop(*address, [a = *address] { ShowMessage(NoProgramText(a), nullptr); });
}

void OpenWebAddressOrTell(const QString &text, const QString &refusedText, QWidget *owner)
{
    const std::optional<QString> address = CheckedWebAddress(text);
    if (!address) {
        if (!refusedText.isEmpty())
            ShowMessage(refusedText, owner);
        return;
    }
    OpenWithDesktopOrTell(*address, owner);
}

bool OpenWithDesktop(const QString &pathOrUrl, std::function<void()> failed)
{
    // The replacement opener answers at once, so failed is dropped and not called.
    if (PageOpener())
        return PageOpener()(pathOrUrl);
    return platform::OpenDocument(pathOrUrl, std::move(failed));
}

QString NoProgramText(const QString &pathOrUrl)
{
    const bool address = pathOrUrl.contains(QLatin1String("://"))
                         || pathOrUrl.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    // One arg call fills both places in a single pass, so a percent sequence inside the address,
    // such as %20, is not taken for a place marker.
    return QString::fromUtf8("이 %1 열 프로그램이 없거나 열지 못했습니다.\n%2")
        .arg(address ? QString::fromUtf8("주소를") : QString::fromUtf8("파일을"),
             address ? pathOrUrl : QDir::toNativeSeparators(pathOrUrl));
}

bool OpenWithDesktopOrTell(const QString &pathOrUrl, QWidget *owner)
{
    // The opener may answer long after the window that asked has gone.
    const QPointer<QWidget> guard(owner);
    const auto tell = [pathOrUrl, guard] { ShowMessage(NoProgramText(pathOrUrl), guard.data()); };
    // True means that the start succeeded, and tell may still run later if the handler gives up.
    // False means nothing started, so the message follows here at once.
    if (OpenWithDesktop(pathOrUrl, tell))
        return true;
    tell();
    return false;
}

void SetWebPageOpener(std::function<bool(const QString &)> opener)
{
    PageOpener() = std::move(opener);
}

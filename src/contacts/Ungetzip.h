#pragma once
// Unit Ungetzip: "우편번호 관리", the postal address lookup. The user types a road name with a
// building number, a town with a parcel number or a building name; the dialog asks the
// postal address-search web service for one page of results at a time (asynchronously, with
// a timeout, the search controls disabled meanwhile), shows them in a grid and hands the
// chosen row to its opener through ZipChoice.
#include "core/ui/Unpostallookup.h"

#include <QByteArray>
#include <QDialog>
#include <QNetworkReply>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;
class QToolButton;

// Where the service is reached: Tarnwick.ini, section [POSTAL_SERVICE], keys
// zipcode_service_scheme, zipcode_service_host and zipcode_service_key (the key as the service
// issues it, already percent-encoded). Missing keys take the delivered values.
struct ZipServiceSettings
{
    QString scheme;
    QString host;
    QString key;
    static ZipServiceSettings Defaults();
};
ZipServiceSettings LoadZipServiceSettings();

// The request of one page: blanks removed from the word, the word sent as percent-encoded
// UTF-8, the key appended as it is.
QUrl ZipRequestUrl(const ZipServiceSettings &service, const QString &word, const QString &countPerPage, int page);
// The service as its error messages name it: the host (and port), never the key.
QString ZipServiceName(const ZipServiceSettings &service);
// Why a request failed, in the user's words, from the transfer's error and the HTTP status.
QString ZipTransferErrorText(QNetworkReply::NetworkError error, int httpStatus);
// The text without its blanks (at most 80 CP949 bytes).
QString StripBlanks(const QString &text);

// The kind words looked for in a road-name address, in the order they are tried.
const QStringList &BuildingWords();

// One result row, each field cut to its width in CP949 bytes.
struct ZipRow
{
    QString zipcode;    // 7
    QString newaddress; // 160, road-name address
    QString oldaddress; // 160, parcel address
    QString li;         // 60, building word
    QString apt;        // 60, building word without its kind word
    QString gubun;      // 40, kind word
    bool operator==(const ZipRow &) const = default;
};
inline constexpr int kZipcodeWidth = 7;
inline constexpr int kZipAddressWidth = 160;
inline constexpr int kZipLiWidth = 60;
inline constexpr int kZipGubunWidth = 40;

// Fills li, apt and gubun from the road-name address: the first kind word of BuildingWords
// found in it, and the word it ends (back to the nearest blank, '(' or ',').
void SplitBuildingWord(ZipRow &row);

// The text as CP949 can hold it: every character it cannot hold becomes '?'. replaced
// tells whether any was.
QString ToCp949Safe(const QString &text, bool *replaced = nullptr);

// An answer of the service read: the rows, whether a character had to be replaced, and the
// reason when the document could not be read.
struct ZipAnswer
{
    QList<ZipRow> rows;
    bool replaced = false;
    QString error; // empty when the document was read
};
// Reads the children named "newAddressListAreaCdSearchAll" of the document element; UTF-8,
// UTF-16 and EUC-KR / CP949 documents are read by their declaration.
ZipAnswer ParseZipAnswer(const QByteArray &document);

// What the dialog hands back to its opener.
struct ZipChoice
{
    bool chosen = false;
    int page = 1;
    QString searchWord; // preset by the opener, at most 40 CP949 bytes
    // The width of the opener's address column in CP949 bytes; the line is cut to it on a
    // whole character.
    int lineWidth = 159;
    QString zipcode;
    QString li;
    QString apt;
    QString gubun;
    QString line;      // the road-name address before its first '('
    QString remainder; // from that '(' on, or empty
};
// The choice of a row: the line and the remainder split at the first '(' of the road-name
// address, each at most 159 bytes, the line also at most lineWidth bytes.
void FillZipChoice(ZipChoice &choice, const ZipRow &row);

class TfrmGetZip;

// The lookup shown modally over `owner` for an opener outside the contact book: the search
// word runs at once when given; the zip code and the line cut to lineWidthBytes, or nothing
// when closed without a choice.
std::optional<PostalAddress> ShowZipLookup(QWidget *owner, const QString &searchWord, int lineWidthBytes);
// Seam: tests answer the shown dialog instead of a person (an empty function restores exec()).
void SetZipLookupRunner(std::function<void(TfrmGetZip &)> runner);

class TfrmGetZip : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGetZip(QWidget *parent = nullptr);
    ~TfrmGetZip() override;

    ZipChoice choice;
    // The service and the time an answer may take; tests point them at a local server.
    ZipServiceSettings service;
    int timeoutMs = 10000;

    QLineEdit *edDongseek_ro = nullptr;
    QComboBox *cbResult_max = nullptr;
    QPushButton *sbSeek_ro = nullptr;
    QTableView *rdgZip_ro = nullptr;
    QToolButton *sbStart = nullptr;
    QToolButton *sbNext = nullptr;
    QLabel *labPage = nullptr;
    QLabel *labStatus = nullptr;
    QPushButton *bcmdChoice = nullptr;
    QPushButton *bcmdClose = nullptr;

    const QList<ZipRow> &Rows() const { return rows_; }
    bool Busy() const;

    void sbSeek_roClick();
    void cbResult_maxChange();
    void sbStartClick();
    void sbNextClick();
    void bcmdChoiceClick();
    void bcmdCloseClick();
    // Starts the request of one page; the answer fills the grid later (signal searchDone).
    void SearchAddresses(const QString &word, int page);
    void TakeChoice();

signals:
    void searchDone();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ClearRows();
    void SetBusy(bool busy);
    void ReplyFinished();
    void Fail(const QString &message);
    void ShowRows(const QList<ZipRow> &rows);

    QNetworkAccessManager *net_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QTimer *timer_ = nullptr;
    QStandardItemModel *model_ = nullptr;
    QList<ZipRow> rows_;
    QByteArray answer_;
    bool timedOut_ = false;
    bool tooLarge_ = false;
};

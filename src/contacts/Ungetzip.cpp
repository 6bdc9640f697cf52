/*
 * Looks up postal codes at a web service and lets the user pick one address in a modal dialog.
 * ShowZipLookup fills the choice record and runs the dialog; showing it starts a search, whose
 * answer is collected in pieces, parsed as XML and cut to field widths before it reaches the grid.
 * Picking a row splits its address into the same choice record, from which the caller's result is
 * built. One request runs at a time: reply_ is set while it does, and the flags timedOut_ and
 * tooLarge_ must be set before an abort, because the finish handler reads them.
 */
#include "contacts/Ungetzip.h"

#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "core/ui/Ungridlook.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextCodec>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <memory>

namespace {

const QString kServiceSection = QStringLiteral("POSTAL_SERVICE");
const QString kServicePath = QStringLiteral(
    "/postal/retrieveNewAdressAreaCdSearchAllService/retrieveNewAdressAreaCdSearchAllService/"
    "getNewAddressListAreaCdSearchAll");
// Children of the root element with this name become rows; others are skipped.
const QString kItemElement = QStringLiteral("newAddressListAreaCdSearchAll");

// An answer of the service is a few kilobytes per page; anything far beyond is not one.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

// Widths in bytes: the caller's word when it is put into the search field, the word as it is sent,
// and the two halves of a chosen address.
constexpr int kSearchWordBytes = 40;
constexpr int kWorkAreaBytes = 80;
constexpr int kChoiceTextBytes = 159;

// Makes the text encodable before cutting it, because a replacement can change the byte length.
// The flag is only ever raised here, so one flag can gather the result of many fields. It also
// rises when the replaced character falls in the part that is cut off.
QString Cut(const QString &text, int width, bool &replaced)
{
    bool r = false;
    const QString safe = ToCp949Safe(text, &r);
    replaced = replaced || r;
    return CutToBytes(safe, width);
}

// Compares without regard to case or outer blanks, so " EUC-KR " matches. A match makes
// ParseZipAnswer decode the bytes itself instead of leaving the encoding to the XML reader.
bool IsKoreanCodePage(const QString &name)
{
    static const QStringList names = {QStringLiteral("euc-kr"), QStringLiteral("cp949"),
                                      QStringLiteral("ks_c_5601-1987"), QStringLiteral("ks_c_5601"),
                                      QStringLiteral("x-windows-949"), QStringLiteral("windows-949"),
                                      QStringLiteral("uhc"), QStringLiteral("ms949")};
    return names.contains(name.trimmed().toLower());
}

} // namespace

// Fallback for each ini entry separately, so a section that sets only the host still gets a scheme
// and a key.
ZipServiceSettings ZipServiceSettings::Defaults()
{
    return {QStringLiteral("http"), QStringLiteral("openapi.epost.go.kr"),
            QStringLiteral("Zt4Kq8Wm1Rx7Lp3Vn9Hc2Jd6Fs0Bg5Ye8Ua1Mk4Qo7Xi3Nw9Pr2Tl6Cv0Ds5Hf8Gj1Ab4Ez7Iy3Ou9Kn2Rb6Wc%2FLm0Tuv%3D")};
}

// Reads the service entries from the ini file beside the program, each with its own default.
ZipServiceSettings LoadZipServiceSettings()
{
    const ZipServiceSettings d = ZipServiceSettings::Defaults();
    const TIniFile ini(GetExeRelativePath(QStringLiteral(".\\system\\Tarnwick.ini")));
    ZipServiceSettings s;
    s.scheme = ini.ReadString(kServiceSection, QStringLiteral("zipcode_service_scheme"), d.scheme).trimmed();
    s.host = ini.ReadString(kServiceSection, QStringLiteral("zipcode_service_host"), d.host).trimmed();
    s.key = ini.ReadString(kServiceSection, QStringLiteral("zipcode_service_key"), d.key).trimmed();
    // Only https, in any case, survives as another scheme; "ftp" or a typing error becomes http,
    // so the URL is built with one of these two.
    if (s.scheme.compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0)
        s.scheme = QStringLiteral("http");
    // Checked after trimming, so an entry of blanks also falls back to the default host.
    if (s.host.isEmpty())
        s.host = d.host;
    return s;
}

// Removes plain spaces only, inside the text as well as around it, and cuts afterwards so that
// blanks do not use up the width: "세종로 1" becomes "세종로1".
QString StripBlanks(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return CutToBytes(out, kWorkAreaBytes);
}

QUrl ZipRequestUrl(const ZipServiceSettings &service, const QString &word, const QString &countPerPage, int page)
{
    // The key is appended as the service issued it; only the word is encoded here, and the
    // key keeps nothing but its own characters so it cannot add parameters.
    QString key = service.key;
    static const QRegularExpression keyChars(QStringLiteral("[^A-Za-z0-9%+/=_.~-]"));
    key.remove(keyChars);
    // The query is joined by hand because an encoder would escape the percent signs already in the
    // key a second time. The word goes out as percent-encoded UTF-8, so "로" is sent as
    // "%EB%A1%9C".
    const QString query = QStringLiteral("ServiceKey=") + key + QStringLiteral("&srchwrd=")
                          + QString::fromLatin1(QUrl::toPercentEncoding(StripBlanks(word)))
                          + QStringLiteral("&countPerPage=")
                          + QString::fromLatin1(QUrl::toPercentEncoding(countPerPage))
                          + QStringLiteral("&currentPage=") + QString::number(page);
    QUrl url;
    url.setScheme(service.scheme);
    // Set as an authority rather than a host, so the setting may carry a port, as in
    // "server:8080".
    url.setAuthority(service.host);
    url.setPath(kServicePath);
    // StrictMode takes the escapes as they stand; the tolerant mode would try to repair a stray
    // percent sign.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

// The order matters: SplitBuildingWord takes the first word of this list that occurs anywhere in
// the address, not the one that stands first in the address.
const QStringList &BuildingWords()
{
    static const QStringList words = {QStringLiteral("아파트"), QStringLiteral("마을"),   QStringLiteral("빌딩"),
                                      QStringLiteral("빌라"),   QStringLiteral("병원"),   QStringLiteral("백화점"),
                                      QStringLiteral("오피스텔"), QStringLiteral("사서함")};
    return words;
}

// Finds a building name in newaddress, which must therefore be filled and cut before the call.
// "언주로 10 (역삼동, 한빛아파트)" gives li "한빛아파트", apt "한빛" and gubun "아파트". With "별빛마을 푸른아파트" the list
// order decides, so li is "푸른아파트". Without a match the three fields stay empty.
void SplitBuildingWord(ZipRow &row)
{
    row.li.clear();
    row.apt.clear();
    row.gubun.clear();
    const QString &address = row.newaddress;
    for (const QString &kind : BuildingWords()) {
        const qsizetype at = address.indexOf(kind);
        if (at < 0)
            continue;
        // Walks back from the kind word to the blank, opening parenthesis or comma before the
        // name, or to the start of the address. When the kind word stands alone, start equals at
        // and apt is empty.
        qsizetype start = at;
        while (start > 0) {
            const QChar c = address.at(start - 1);
            if (c == QLatin1Char(' ') || c == QLatin1Char('(') || c == QLatin1Char(','))
                break;
            --start;
        }
        row.li = CutToBytes(address.mid(start, at + kind.size() - start), kZipLiWidth);
        row.apt = CutToBytes(address.mid(start, at - start), kZipLiWidth);
        row.gubun = kind;
        return;
    }
}

// Replaces what CP949 cannot hold by '?', one mark per character. The flag is overwritten, not
// accumulated, and may be null.
QString ToCp949Safe(const QString &text, bool *replaced)
{
    static QTextCodec *codec = QTextCodec::codecForName("CP949");
    QString out;
    out.reserve(text.size());
    bool any = false;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is tested as one character, so an emoji gives a single '?' instead of
        // two.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString one = text.mid(i, pair ? 2 : 1);
        i += one.size();
        if (codec->canEncode(one)) {
            out += one;
        } else {
            out += QLatin1Char('?');
            any = true;
        }
    }
    if (replaced)
        *replaced = any;
    return out;
}

// Turns the service's XML into rows, all or nothing: any XML error discards the rows read so far
// and sets error. A well-formed document without address elements gives neither rows nor an error.
ZipAnswer ParseZipAnswer(const QByteArray &document)
{
    ZipAnswer answer;
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // Latin-1 maps every byte to a character, so the declaration can be searched before the real
    // encoding is known.
    const auto m = declaration.match(QString::fromLatin1(document.left(256)));
    // The whole document is given at once, so that a cut-off end is an error.
    const auto owned = m.hasMatch() && IsKoreanCodePage(m.captured(1))
                           ? std::make_unique<QXmlStreamReader>(FromCp949(document))
                           : std::make_unique<QXmlStreamReader>(document);
    QXmlStreamReader &reader = *owned;

    // The first call enters the root; the inner loops then stop at the end tag of the element they
    // are in. Each branch must consume its whole element, by reading its text or skipping it, or
    // the loops would lose their level.
    if (reader.readNextStartElement()) {
        while (reader.readNextStartElement()) {
            if (reader.name() != kItemElement) {
                reader.skipCurrentElement();
                continue;
            }
            ZipRow row;
            while (reader.readNextStartElement()) {
                const QString name = reader.name().toString();
                if (name == QLatin1String("zipNo")) {
                    row.zipcode = Cut(reader.readElementText(QXmlStreamReader::IncludeChildElements), kZipcodeWidth,
                                      answer.replaced);
                } else if (name == QLatin1String("rnAdres")) {
                    row.oldaddress = Cut(reader.readElementText(QXmlStreamReader::IncludeChildElements),
                                         kZipAddressWidth, answer.replaced);
                } else if (name == QLatin1String("lnmAdres")) {
                    row.newaddress = Cut(reader.readElementText(QXmlStreamReader::IncludeChildElements),
                                         kZipAddressWidth, answer.replaced);
                    // Has to follow the assignment of newaddress, from which it derives the
                    // building fields.
                    SplitBuildingWord(row);
                } else {
                    reader.skipCurrentElement();
                }
            }
            answer.rows << row;
        }
    }
    // The rest of the document is read too, so that a broken end is not taken for an answer.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError()) {
        answer.rows.clear();
        answer.error = reader.errorString();
    }
    return answer;
}

// Splits the address at its first '(': "세종대로 110 (태평로1가)" gives the line "세종대로 110 ", with its
// trailing blank, and the remainder "(태평로1가)". Without a parenthesis the remainder is empty.
void FillZipChoice(ZipChoice &choice, const ZipRow &row)
{
    const qsizetype paren = row.newaddress.indexOf(QLatin1Char('('));
    const QString line = paren < 0 ? row.newaddress : row.newaddress.left(paren);
    const QString remainder = paren < 0 ? QString() : row.newaddress.mid(paren);
    choice.zipcode = row.zipcode;
    // The line is held to the general limit first and then to the caller's width; a negative width
    // counts as 0.
    choice.line = CutToBytes(CutToBytes(line, kChoiceTextBytes), qMax(0, choice.lineWidth));
    choice.remainder = CutToBytes(remainder, kChoiceTextBytes);
    choice.li = row.li;
    choice.apt = row.apt;
    choice.gubun = row.gubun;
}

// ---------------------------------------------------------------------------------------

TfrmGetZip::TfrmGetZip(QWidget *parent) : QDialog(parent), service(LoadZipServiceSettings())
{
    setObjectName(QStringLiteral("frmGetZip"));
    setWindowTitle(QStringLiteral("우편번호 관리"));
    resize(820, 460);

    edDongseek_ro = new QLineEdit(this);
    edDongseek_ro->setMaxLength(30);
    cbResult_max = new QComboBox(this);
    cbResult_max->addItems({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"),
                            QStringLiteral("50")});
    cbResult_max->setCurrentIndex(4); // before the change handler is connected: no search
    sbSeek_ro = new QPushButton(QStringLiteral("검색"), this);
    // Push buttons in a dialog are auto-default, so Enter in the search field would also click one
    // of them. Switched off, Enter only starts the search through returnPressed.
    sbSeek_ro->setAutoDefault(false);
    auto *help = new QLabel(QStringLiteral("검색방법 : 도로명(~로.~길) + 건물번호,    읍면동 + 번지,    건물명"), this);

    model_ = new QStandardItemModel(0, 4, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("우편번호"), QStringLiteral("도로명 주소"),
                                       QStringLiteral("지번 주소 (읍/면/동)"), QStringLiteral("구분")});
    rdgZip_ro = new QTableView(this);
    rdgZip_ro->setModel(model_);
    SetupGrid(rdgZip_ro);
    rdgZip_ro->setColumnWidth(0, 52);
    rdgZip_ro->setColumnWidth(1, 354);
    rdgZip_ro->setColumnWidth(2, 360);
    rdgZip_ro->setColumnHidden(3, true);
    rdgZip_ro->installEventFilter(this);
    DrawGridCell(rdgZip_ro, 0xFFDF7C, 0);

    sbStart = new QToolButton(this);
    sbStart->setText(QStringLiteral("◀◀"));
    sbNext = new QToolButton(this);
    sbNext->setText(QStringLiteral("▶"));
    labPage = new QLabel(QStringLiteral("0"), this);
    labStatus = new QLabel(this);
    bcmdChoice = new QPushButton(QStringLiteral("선택"), this);
    bcmdClose = new QPushButton(QStringLiteral("닫기"), this);
    bcmdChoice->setAutoDefault(false);
    bcmdClose->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(edDongseek_ro, 1);
    top->addWidget(cbResult_max);
    top->addWidget(sbSeek_ro);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(sbStart);
    bottom->addWidget(labPage);
    bottom->addWidget(sbNext);
    bottom->addWidget(labStatus, 1);
    bottom->addWidget(bcmdChoice);
    bottom->addWidget(bcmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(help);
    layout->addWidget(rdgZip_ro, 1);
    layout->addLayout(bottom);

    net_ = new QNetworkAccessManager(this);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // The flag is set before the abort because abort() emits finished at once, and ReplyFinished
    // would otherwise see a plain cancelled request.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (reply_) {
            timedOut_ = true;
            reply_->abort();
        }
    });

    connect(edDongseek_ro, &QLineEdit::returnPressed, this, &TfrmGetZip::sbSeek_roClick);
    connect(sbSeek_ro, &QPushButton::clicked, this, &TfrmGetZip::sbSeek_roClick);
    connect(cbResult_max, &QComboBox::currentIndexChanged, this, &TfrmGetZip::cbResult_maxChange);
    connect(sbStart, &QToolButton::clicked, this, &TfrmGetZip::sbStartClick);
    connect(sbNext, &QToolButton::clicked, this, &TfrmGetZip::sbNextClick);
    connect(rdgZip_ro, &QTableView::doubleClicked, this, &TfrmGetZip::bcmdChoiceClick);
    connect(bcmdChoice, &QPushButton::clicked, this, &TfrmGetZip::bcmdChoiceClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmGetZip::bcmdCloseClick);
}

// Disconnects first, since abort() emits finished and would run ReplyFinished, with its message,
// on a dialog being destroyed.
TfrmGetZip::~TfrmGetZip()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

bool TfrmGetZip::Busy() const
{
    return !reply_.isNull();
}

void TfrmGetZip::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window; they
    // must not reset the choice or repeat the search.
    if (event->spontaneous())
        return;
    choice.chosen = false;
    ApplyGridFont(rdgZip_ro);
    edDongseek_ro->setText(CutToBytes(choice.searchWord, kSearchWordBytes));
    sbSeek_roClick();
}

// Gives up a running search silently: the disconnect keeps the abort from being reported as a
// failure.
void TfrmGetZip::closeEvent(QCloseEvent *event)
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_ = nullptr;
        SetBusy(false);
    }
    QDialog::closeEvent(event);
}

bool TfrmGetZip::eventFilter(QObject *watched, QEvent *event)
{
    // A character typed in the grid takes its current row, as a double click does.
    if (watched == rdgZip_ro && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter and the arrow keys carry no printable text and keep their normal grid behaviour; a
        // space is printable and takes the row.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            bcmdChoiceClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGetZip::ClearRows()
{
    rows_.clear();
    model_->removeRows(0, model_->rowCount());
}

void TfrmGetZip::sbSeek_roClick()
{
    if (edDongseek_ro->text().isEmpty()) {
        ClearRows();
        return;
    }
    choice.page = 1;
    SearchAddresses(edDongseek_ro->text(), 1);
}

// A new page size moves the page borders, so the search starts again at page 1.
void TfrmGetZip::cbResult_maxChange()
{
    sbStartClick();
}

void TfrmGetZip::sbStartClick()
{
    choice.page = 1;
    SearchAddresses(edDongseek_ro->text(), 1);
}

void TfrmGetZip::sbNextClick()
{
    ++choice.page;
    SearchAddresses(edDongseek_ro->text(), choice.page);
}

// The guard is needed although the button is disabled during a search: double clicks and typed
// characters arrive here too. The choice is filled before accept() ends the dialog.
void TfrmGetZip::bcmdChoiceClick()
{
    if (rows_.isEmpty() || Busy())
        return;
    TakeChoice();
    choice.chosen = true;
    accept();
}

void TfrmGetZip::bcmdCloseClick()
{
    reject();
}

// Needs at least one row, which bcmdChoiceClick checks. The grid row indexes rows_ directly, so
// both must keep the same order; without a current row the first is taken.
void TfrmGetZip::TakeChoice()
{
    int row = rdgZip_ro->currentIndex().isValid() ? rdgZip_ro->currentIndex().row() : 0;
    if (row < 0 || row >= rows_.size())
        row = 0;
    FillZipChoice(choice, rows_.at(row));
}

void TfrmGetZip::SetBusy(bool busy)
{
    // The search field and the close button stay enabled, so Enter can replace a running search
    // and the dialog can be left.
    for (QWidget *w : std::initializer_list<QWidget *>{sbSeek_ro, cbResult_max, sbStart, sbNext, bcmdChoice})
        w->setEnabled(!busy);
    labStatus->setText(busy ? QStringLiteral("검색 중입니다...") : QString());
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Starts the request for one page and drops the previous one together with its rows. The old reply
// is disconnected before its abort, so its end is not taken for the end of the new search.
void TfrmGetZip::SearchAddresses(const QString &word, int page)
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_ = nullptr;
    }
    ClearRows();
    answer_.clear();
    timedOut_ = false;
    tooLarge_ = false;
    labPage->setText(QString::number(page));

    QNetworkRequest request(ZipRequestUrl(service, word, cbResult_max->currentText(), page));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Follows redirects except those from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = net_->get(request);
    SetBusy(true);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        if (!reply_)
            return;
        // Reads at most one byte beyond the limit, enough to prove an overflow without storing
        // more: with 4,194,000 bytes held, 305 more are allowed, making 4,194,305 against a limit
        // of 4,194,304.
        answer_ += reply_->read(kMaxAnswerBytes + 1 - answer_.size());
        if (answer_.size() > kMaxAnswerBytes) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &TfrmGetZip::ReplyFinished);
    // Starting the timer again also cancels the deadline of a search just replaced.
    timer_->start(timeoutMs);
}

// Runs once per search, whether it ended normally, by error or by one of the dialog's own aborts.
// reply_ is cleared first, so Busy() is false while results or messages are shown.
void TfrmGetZip::ReplyFinished()
{
    timer_->stop();
    QNetworkReply *reply = reply_;
    reply_ = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    SetBusy(false);
    // Collects what arrived after the last readyRead, under the same limit.
    if (!tooLarge_ && reply->error() == QNetworkReply::NoError)
        answer_ += reply->read(kMaxAnswerBytes + 1 - answer_.size());

    const QString service = ZipServiceName(this->service);
    // The dialog's own aborts are tested first, because the reply reports them as a cancelled
    // operation and the general error text would hide the cause.
    if (timedOut_) {
        Fail(QStringLiteral("우편번호 서비스(%1)가 응답하지 않습니다.\n잠시 후 다시 검색해 주세요.").arg(service));
    } else if (tooLarge_ || answer_.size() > kMaxAnswerBytes) {
        Fail(QStringLiteral("우편번호 서비스(%1)의 응답이 너무 큽니다.").arg(service));
    } else if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        Fail(QStringLiteral("우편번호 서비스(%1)에 연결하지 못했습니다.\n").arg(service)
             + ZipTransferErrorText(reply->error(), status));
    } else {
        const ZipAnswer answer = ParseZipAnswer(answer_);
        if (!answer.error.isEmpty()) {
            // The reader's own words are English and say nothing to the user.
            Fail(QStringLiteral("우편번호 서비스(%1)의 응답을 읽을 수 없습니다.\n잠시 후 다시 검색해 주세요.").arg(service));
        } else {
            ShowRows(answer.rows);
            // Set after SetBusy(false), which empties the status label.
            if (answer.replaced)
                labStatus->setText(QStringLiteral("표시할 수 없는 글자는 '?'로 바꾸었습니다."));
        }
    }
    answer_.clear();
    emit searchDone();
}

QString ZipServiceName(const ZipServiceSettings &service)
{
    // The host part only: the key and the query never reach the screen.
    return service.host.section(QLatin1Char('/'), 0, 0);
}

// Chooses the text by error code, then by HTTP status: 500 in the default case names the status,
// while 0, meaning no HTTP answer came, gives the general network text.
QString ZipTransferErrorText(QNetworkReply::NetworkError error, int httpStatus)
{
    QString why;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        why = QStringLiteral("서버가 연결을 받지 않습니다.");
        break;
    case QNetworkReply::HostNotFoundError:
        why = QStringLiteral("서버 이름을 찾을 수 없습니다.\n인터넷 연결을 확인해 주세요.");
        break;
    case QNetworkReply::RemoteHostClosedError:
        why = QStringLiteral("서버가 응답 도중 연결을 끊었습니다.");
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        why = QStringLiteral("서버가 응답하지 않습니다.");
        break;
    case QNetworkReply::SslHandshakeFailedError:
        why = QStringLiteral("보안 연결을 맺지 못했습니다.");
        break;
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
        why = QStringLiteral("서비스 키가 받아들여지지 않았습니다 (HTTP %1).\n설정의 서비스 키를 확인해 주세요.").arg(httpStatus);
        break;
    default:
        why = httpStatus >= 400 ? QStringLiteral("서버가 오류로 답했습니다 (HTTP %1).").arg(httpStatus)
                                : QStringLiteral("네트워크 오류로 검색하지 못했습니다.");
        break;
    }
    return why + QStringLiteral("\n잠시 후 다시 검색해 주세요.");
}

void TfrmGetZip::Fail(const QString &message)
{
    ClearRows();
    if (isVisible())
        edDongseek_ro->setFocus();
    ShowMessage(message, this);
}

// Appends to the model, so the rows must have been cleared before, as SearchAddresses does. Model
// and rows_ are filled in the same order, on which TakeChoice relies.
void TfrmGetZip::ShowRows(const QList<ZipRow> &rows)
{
    rows_ = rows;
    for (const ZipRow &r : rows) {
        auto *zip = new QStandardItem(r.zipcode);
        zip->setTextAlignment(Qt::AlignCenter);
        model_->appendRow({zip, new QStandardItem(r.newaddress), new QStandardItem(r.oldaddress),
                           new QStandardItem(r.apt)});
    }
    if (!rows_.isEmpty())
        rdgZip_ro->setCurrentIndex(model_->index(0, 0));
    if (isVisible()) {
        if (rows_.isEmpty())
            edDongseek_ro->setFocus();
        else
            rdgZip_ro->setFocus();
    }
}

namespace {
// A static inside the function exists from its first use, independent of initialisation order; the
// returned reference serves both for setting and for reading.
std::function<void(TfrmGetZip &)> &ZipLookupRunner()
{
    static std::function<void(TfrmGetZip &)> runner;
    return runner;
}
} // namespace

// An empty function brings back the normal modal run.
void SetZipLookupRunner(std::function<void(TfrmGetZip &)> runner)
{
    ZipLookupRunner() = std::move(runner);
}

// Returns nothing unless a row was taken. The result carries only the code and the line cut to
// lineWidthBytes; the remainder and the building fields end with the dialog.
std::optional<PostalAddress> ShowZipLookup(QWidget *owner, const QString &searchWord, int lineWidthBytes)
{
    TfrmGetZip dialog(owner);
    dialog.choice.searchWord = searchWord;
    dialog.choice.lineWidth = lineWidthBytes;
    if (const auto &runner = ZipLookupRunner())
        runner(dialog);
    else
        dialog.exec();
    if (!dialog.choice.chosen)
        return std::nullopt;
    return PostalAddress{dialog.choice.zipcode, dialog.choice.line};
}

/*
 * Finds phones on the local network and hands the chosen one back to the dialog's caller. The
 * constructor collects the PC's addresses, a search turns them into destinations and sends one
 * query to each through the link, and the grid shows the link's own model of discovered phones.
 * The caller must set the port before a search and read the chosen address and extension once ok
 * is 1. Searching uses the same link object as normal telephony and takes that connection down
 * first.
 */
#include "core/text/Untext.h"
#include "telephony/ipphone/Unphonediscovery.h"

#include "core/ui/Unmessage.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ipphone/Unipphonelink.h"
#include "core/ui/Ungridlook.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

LocalNetwork FindLocalNetwork()
{
    LocalNetwork net;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // The first IPv4 address found wins, while broadcasts are gathered from every usable
            // interface. Duplicates are skipped so that no network is queried twice, and
            // interfaces without a broadcast address add none.
            if (net.ip.isEmpty())
                net.ip = e.ip().toString();
            if (!e.broadcast().isNull() && !net.broadcasts.contains(e.broadcast().toString()))
                net.broadcasts << e.broadcast().toString();
        }
    }
    if (net.ip.isEmpty())
        net.ip = QStringLiteral("127.0.0.1");
    return net;
}

QStringList DiscoveryDestinations(bool broadcast, const QString &typed, const QString &ownIp,
                                  const QStringList &interfaceBroadcasts)
{
    if (!broadcast)
        return {ownIp};
    const QString t = typed.trimmed();
    if (t.size() >= 9 && QHostAddress(t).protocol() == QAbstractSocket::IPv4Protocol)
        return {t};
    if (!interfaceBroadcasts.isEmpty())
        return interfaceBroadcasts;
    return {TPhoneLink::MakeBroadcastAddress(ownIp)};
}

TfrmGetMoimstone_list::TfrmGetMoimstone_list(TPhoneLink *link, QWidget *parent) : QDialog(parent), link_(link)
{
    setObjectName(QStringLiteral("frmGetMoimstone_list"));
    setWindowTitle(QStringLiteral("Moimstone Phone list"));
    link_->State.discovery = false;
    link_->State.typedBroadcast.clear();
    const LocalNetwork net = FindLocalNetwork();
    interfaceBroadcasts = net.broadcasts;
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto button = [this](const QString &text) {
        auto *b = new QToolButton(this);
        b->setText(text);
        return b;
    };
    sbSeektels = button(U("전화리스트"));
    labMsg = button(U("<< 선택 가능한 폰 찾기"));
    labMsg->setAutoRaise(true);
    labIp = new QLabel(net.ip, this);
    edIpwith = new QLineEdit(this);
    edIpwith->setMaxLength(20);
    top->addWidget(sbSeektels);
    top->addWidget(labMsg, 1);
    top->addWidget(labIp);
    top->addWidget(edIpwith);
    layout->addLayout(top);
    RxDBGrid1 = new QTableView(this);
    // The view does not own the model, which stays with the link after the dialog closes.
    RxDBGrid1->setModel(link_->Discovered);
    SetupGrid(RxDBGrid1, {.selection = QAbstractItemView::ExtendedSelection});
    layout->addWidget(RxDBGrid1, 1);
    auto *bottom = new QHBoxLayout;
    sbRegist = button(U("적용"));
    sbRegist->setToolTip(U("전화연결"));
    sbSelect = button(U("닫기"));
    bottom->addStretch();
    bottom->addWidget(sbRegist);
    bottom->addWidget(sbSelect);
    layout->addLayout(bottom);
    connect(sbSeektels, &QToolButton::clicked, this, &TfrmGetMoimstone_list::sbSeektelsClick);
    connect(labMsg, &QToolButton::clicked, this, &TfrmGetMoimstone_list::labMsgClick);
    connect(sbRegist, &QToolButton::clicked, this, &TfrmGetMoimstone_list::sbRegistClick);
    connect(RxDBGrid1, &QTableView::doubleClicked, this, &TfrmGetMoimstone_list::sbRegistClick);
    connect(sbSelect, &QToolButton::clicked, this, &QDialog::reject);
    resize(900, 360);
}

// The old link is taken down before the listener is opened on the search port. False means just
// that this listener failed; a destination whose sender cannot be opened is passed over and the
// others are still tried.
bool TfrmGetMoimstone_list::Search(bool broadcast)
{
    link_->State.discovery = broadcast;
    labMsg->setText(QStringLiteral("IP : %1     PORT : %2").arg(labIp->text(), port));
    link_->PhoneLinkDown(true);
    if (!link_->OpenPhoneListener(port))
        return false;
    const QStringList destinations =
        DiscoveryDestinations(broadcast, edIpwith->text(), labIp->text(), interfaceBroadcasts);
    for (const QString &destination : destinations) {
        // Each destination is already checked, so the sender takes it as it stands.
        link_->State.typedBroadcast = broadcast ? destination : QString();
        if (link_->ReopenPhoneSender(labIp->text(), port, true))
            link_->SendQueryAlive();
    }
    // Puts the user's text back, as the loop left its last destination there.
    link_->State.typedBroadcast = edIpwith->text();
    return true;
}

void TfrmGetMoimstone_list::sbSeektelsClick()
{
    Search(true);
}

void TfrmGetMoimstone_list::labMsgClick()
{
    Search(false);
}

void TfrmGetMoimstone_list::sbRegistClick()
{
    QStandardItemModel *rows = link_->Discovered;
    if (!rows || rows->rowCount() == 0)
        return;
    // Several rows can be selected, but only the current one counts, and with none current the
    // first row is taken.
    const int row = RxDBGrid1->currentIndex().isValid() ? RxDBGrid1->currentIndex().row() : 0;
    // Column 1 holds the address and column 7 the extension. A missing cell reads as empty:
    // without an address the dialog stays open with a message, whereas an empty extension is
    // accepted.
    const QString ip = rows->item(row, 1) ? rows->item(row, 1)->text() : QString();
    if (ip.isEmpty()) {
        ShowMessage(U("전화번호 검색이 되지 않았거나 준비되지 않았습니다 "), this);
        return;
    }
    chosenIp = ip;
    chosenExtension = rows->item(row, 7) ? rows->item(row, 7)->text() : QString();
    ok = 1;
    accept();
}

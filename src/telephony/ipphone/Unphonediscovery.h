#pragma once
// The phone search "Moimstone Phone list": takes the link down, asks every phone of the
// network with "QUERYALIVE" and lists the answers; the chosen row's address and extension go
// back to the settings dialog.
#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class TPhoneLink;

// The PC's first up, non-loopback IPv4 address and the broadcast address of every up
// interface.
struct LocalNetwork
{
    QString ip;
    QStringList broadcasts;
};
LocalNetwork FindLocalNetwork();

// Where a search goes. broadcast: the typed address when it is an IPv4 address of 9
// characters or more, else every interface's broadcast address (the own address with ".255"
// when there is none); without broadcast the own address.
QStringList DiscoveryDestinations(bool broadcast, const QString &typed, const QString &ownIp,
                                  const QStringList &interfaceBroadcasts);

class TfrmGetMoimstone_list : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGetMoimstone_list(TPhoneLink *link, QWidget *parent = nullptr);

    QToolButton *sbSeektels = nullptr;
    QToolButton *labMsg = nullptr;
    QToolButton *sbRegist = nullptr;
    QToolButton *sbSelect = nullptr;
    QTableView *RxDBGrid1 = nullptr;
    QLabel *labIp = nullptr;
    QLineEdit *edIpwith = nullptr;

    int ok = 0;
    QString port;            // set by the caller before showing
    QString chosenIp;
    QString chosenExtension;
    QStringList interfaceBroadcasts; // from FindLocalNetwork; tests set their own

    void FormShow() {}
    void sbSeektelsClick();
    void labMsgClick();
    void sbRegistClick();
    // The search itself; false when the port could not be opened.
    bool Search(bool broadcast);

private:
    TPhoneLink *link_;
};

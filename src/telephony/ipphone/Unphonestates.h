#pragma once
// The extension states "내선 정보": one row per extension of the exchange, filled from its
// BC_NOTIFY packets whether the window is shown or not, sorted by the extension's digits as
// text. The rows are also the memory of recent calls the IP-phone link asks when its own
// phone picks up another extension's call or takes a transferred or withheld one.
#include "telephony/ipphone/Unipphonepacket.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class PhoneClock;
class PhoneTimer;
class QLabel;
class QPushButton;
class QTableView;

using ExtensionRow = std::array<QString, 12>;

class TPhoneStates : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Ext, StateName, Name, Dept, Cid, TelNo, Time, Cmd, Bcmd, RingTime, EndTime, Dialled };
    static constexpr int kDisconnectMs = 2000;
    // A flood of made-up extensions must not grow the table without end.
    static constexpr int kMaxRows = 1000;

    explicit TPhoneStates(std::shared_ptr<PhoneClock> clock, QObject *parent = nullptr);
    ~TPhoneStates() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const ExtensionRow &Row(int row) const { return rows_.at(row); }
    int Rows() const { return int(rows_.size()); }

    void UpdateExtension(const PhonePacket &packet);
    void FillRow(int row, const PhonePacket *packet);
    static QString GetStateName(const QString &word);
    QString TakePickedUpCaller(const QString &fallback);
    QString TakeTransferredCaller(const QString &number, const QString &extension);
    QString TakeAnonymousCaller(const QString &number);
    void timeDisconnectTimer();
    void StartDisconnectTimer();
    void StopDisconnectTimer();
    bool DisconnectTimerActive() const;
    // sbDeleteClick on the row.
    void DeleteRow(int row);

private:
    QString Stamp(const QDateTime &when) const;
    QString TakeHeldCaller(const QString &number, bool anonymous);
    void ClearCallerData(int row);
    void RowChanged(int row);

    std::shared_ptr<PhoneClock> clock_;
    std::unique_ptr<PhoneTimer> timeDisconnect_;
    std::vector<ExtensionRow> rows_;
};

// The window over the states: caption panel, grid, close button (the delete button stays
// hidden).
class TfrmPhones : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmPhones(TPhoneStates *states, QWidget *parent = nullptr);
    QTableView *sgPhones = nullptr;
    QLabel *pnCaption = nullptr;
    QPushButton *sbClose = nullptr;
    QPushButton *sbDelete = nullptr;
    void sbDeleteClick();

private:
    TPhoneStates *states_;
};

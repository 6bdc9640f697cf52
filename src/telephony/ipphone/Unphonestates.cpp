#include "core/text/Untext.h"
#include "telephony/ipphone/Unphonestates.h"

#include "core/data/Undm.h"
#include "core/text/Unsubfunction.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ipphone/Unphoneclock.h"
#include "core/ui/Ungridlook.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const char *const kTitles[] = {"내선", "상태", "이름", "부서", "CID", "TEL No", "TIME", "CMD", "BCMD", "링 시각",
                               "종료 시각", "걸은 번호"};
const int kWidths[] = {105, 52, 103, 109, 109, 126, 135, 82, 77, 116, 128, 134};

int Autoform()
{
    return Dm ? Dm->UserSettings.is_tel_autoform : 1;
}

} // namespace

TPhoneStates::TPhoneStates(std::shared_ptr<PhoneClock> clock, QObject *parent)
    : QAbstractTableModel(parent), clock_(std::move(clock)), rows_(1)
{
    timeDisconnect_ = clock_->MakeTimer(kDisconnectMs);
    timeDisconnect_->onTimeout = [this] { timeDisconnectTimer(); };
}

TPhoneStates::~TPhoneStates() = default;

int TPhoneStates::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TPhoneStates::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 12;
}

QVariant TPhoneStates::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return rows_[index.row()][index.column()];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignTop);
    return {};
}

QVariant TPhoneStates::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 12)
        return QString::fromUtf8(kTitles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString TPhoneStates::Stamp(const QDateTime &when) const
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void TPhoneStates::RowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, 11));
}

void TPhoneStates::UpdateExtension(const PhonePacket &packet)
{
    const QString ext = GetDigits(packet.Text(PhoneField::DISPLAY));
    // A notice without an extension names no row.
    if (ext.isEmpty())
        return;
    for (int r = 0; r < int(rows_.size()); ++r) {
        const QString d = GetDigits(rows_[r][Ext]);
        if (d.isEmpty() || d == ext) {
            FillRow(r, &packet);
            return;
        }
        if (d > ext) {
            if (int(rows_.size()) >= kMaxRows)
                return;
            beginInsertRows(QModelIndex(), r, r);
            rows_.insert(rows_.begin() + r, ExtensionRow());
            endInsertRows();
            FillRow(r, &packet);
            return;
        }
    }
    if (int(rows_.size()) >= kMaxRows)
        return;
    const int r = int(rows_.size());
    beginInsertRows(QModelIndex(), r, r);
    rows_.push_back(ExtensionRow());
    endInsertRows();
    FillRow(r, &packet);
}

void TPhoneStates::FillRow(int row, const PhonePacket *packet)
{
    ExtensionRow &x = rows_.at(row);
    const QString now = Stamp(clock_->Now());
    if (!packet) {
        for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11})
            x[c].clear();
        x[RingTime] = now;
        x[EndTime] = now;
        RowChanged(row);
        return;
    }
    const QString word = packet->SubCommand();
    x[Ext] = FormatPhoneNumber(packet->Text(PhoneField::DISPLAY), Autoform()).trimmed();
    const QString shown = word.trimmed().toUpper() == QLatin1String("ALIVE") ? packet->Text(PhoneField::SMSSENDNUM) : word;
    x[StateName] = GetStateName(shown);
    x[Cmd] = shown;
    x[Name] = packet->Text(PhoneField::ERROR);
    x[Dept] = packet->Text(PhoneField::REPLY);
    const QString dial = packet->Text(PhoneField::DIAL);
    const QString digits = GetDigits(dial);
    if (shown == QLatin1String("RECEIVE"))
        x[Cid] = digits.size() < 5 ? digits : TakeTransferredCaller(digits, x[Ext]);
    else if (shown == QLatin1String("TALK") && dial.startsWith(QLatin1Char('*')))
        x[Cid] = TakePickedUpCaller(QString());
    else if (shown == QLatin1String("DIALING") && digits.size() > 3)
        x[Dialled] = digits;
    x[TelNo] = packet->Text(PhoneField::SMSMESSAGE);
    x[Time] = now;
    if (shown == QLatin1String("RECEIVE") || shown == QLatin1String("TALK") || shown == QLatin1String("THOLD"))
        x[Bcmd] = x[Cmd];
    if (shown == QLatin1String("RECEIVE") || shown == QLatin1String("DIALING")) {
        x[RingTime] = now;
        x[EndTime].clear();
    } else if (shown == QLatin1String("DISCONNECT")) {
        x[EndTime] = now;
    }
    RowChanged(row);
}

QString TPhoneStates::GetStateName(const QString &word)
{
    static const struct
    {
        const char *word;
        const char *name;
    } names[] = {{"IDLE", "대기중"},    {"TALK", "통화중"},      {"RINGING", "벨울림"}, {"CFA_SET", "착신전환"},
                 {"DIALING", "걸기중"}, {"DISCONNECT", "끊김"}, {"RECEIVE", "걸려옴"}};
    const QString w = word.trimmed().toUpper();
    for (const auto &n : names)
        if (w == QLatin1String(n.word))
            return QString::fromUtf8(n.name);
    return w;
}

void TPhoneStates::ClearCallerData(int row)
{
    rows_[row][Bcmd].clear();
    rows_[row][Cid].clear();
    rows_[row][Dialled].clear();
    RowChanged(row);
}

QString TPhoneStates::TakePickedUpCaller(const QString &fallback)
{
    QString result = fallback;
    QString limit = Stamp(clock_->Now().addDays(1));
    int taken = -1;
    for (int r = 0; r < int(rows_.size()); ++r) {
        const ExtensionRow &x = rows_[r];
        const bool qualifies = x[Bcmd] == QLatin1String("RECEIVE")
                               && (x[Cmd] == QLatin1String("RECEIVE") || x[Cmd] == QLatin1String("DISCONNECT")
                                   || x[Cmd] == QLatin1String("IDLE"));
        if (qualifies && x[EndTime] < limit) {
            result = x[Cid];
            limit = x[Time];
            taken = r;
        }
    }
    if (taken >= 0)
        ClearCallerData(taken);
    return result;
}

QString TPhoneStates::TakeHeldCaller(const QString &number, bool anonymous)
{
    QString result = anonymous ? number : GetDigits(number);
    QString limit = Stamp(clock_->Now().addDays(-5));
    int taken = -1;
    for (int r = 0; r < int(rows_.size()); ++r) {
        const ExtensionRow &x = rows_[r];
        const bool qualifies = x[Bcmd] == QLatin1String("THOLD")
                               && (x[Cmd] == QLatin1String("THOLD") || x[Cmd] == QLatin1String("DIALING")
                                   || x[Cmd] == QLatin1String("DISCONNECT") || x[Cmd] == QLatin1String("IDLE"))
                               && (!anonymous || x[Cid].size() > 4);
        if (qualifies && x[RingTime] > limit) {
            result = GetDigits(x[Cid]);
            limit = x[RingTime];
            taken = r;
        }
    }
    if (taken >= 0)
        ClearCallerData(taken);
    return result;
}

QString TPhoneStates::TakeTransferredCaller(const QString &number, const QString &)
{
    if (number.size() < 8)
        return GetDigits(number);
    return TakeHeldCaller(number, false);
}

QString TPhoneStates::TakeAnonymousCaller(const QString &number)
{
    if (number.toLower() != QLatin1String("anonymous"))
        return number;
    return TakeHeldCaller(number, true);
}

void TPhoneStates::timeDisconnectTimer()
{
    timeDisconnect_->Stop();
    const QDateTime now = clock_->Now();
    for (int r = 0; r < int(rows_.size()); ++r) {
        const ExtensionRow &x = rows_[r];
        if (x[EndTime].isEmpty() || x[Cmd] != QLatin1String("IDLE"))
            continue;
        const QDateTime end = QDateTime::fromString(x[EndTime], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (end.isValid() && end.secsTo(now) > 2)
            ClearCallerData(r);
    }
    timeDisconnect_->Start();
}

void TPhoneStates::StartDisconnectTimer()
{
    timeDisconnect_->Start();
}

void TPhoneStates::StopDisconnectTimer()
{
    timeDisconnect_->Stop();
}

bool TPhoneStates::DisconnectTimerActive() const
{
    return timeDisconnect_->IsActive();
}

void TPhoneStates::DeleteRow(int row)
{
    if (row < 0 || row >= int(rows_.size()))
        return;
    if (rows_.size() == 1) {
        FillRow(row, nullptr);
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

TfrmPhones::TfrmPhones(TPhoneStates *states, QWidget *parent) : QWidget(parent), states_(states)
{
    setObjectName(QStringLiteral("frmPhones"));
    setWindowTitle(U("내선 정보"));
    auto *layout = new QVBoxLayout(this);
    pnCaption = new QLabel(U("내선 및 통화 상태 리스트"), this);
    pnCaption->setAlignment(Qt::AlignCenter);
    pnCaption->setStyleSheet(QStringLiteral("font-weight: bold; padding: 6px;"));
    layout->addWidget(pnCaption);
    sgPhones = new QTableView(this);
    sgPhones->setObjectName(QStringLiteral("sgPhones"));
    sgPhones->setModel(states);
    SetupGrid(sgPhones, {.selection = QAbstractItemView::ExtendedSelection, .rowHeight = 22, .wordWrap = false});
    sgPhones->horizontalHeader()->setSectionsMovable(true);
    sgPhones->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int c = 0; c < 12; ++c)
        sgPhones->setColumnWidth(c, kWidths[c]);
    layout->addWidget(sgPhones, 1);
    auto *buttons = new QHBoxLayout;
    sbDelete = new QPushButton(U("라인 삭제"), this);
    sbDelete->setVisible(false);
    connect(sbDelete, &QPushButton::clicked, this, &TfrmPhones::sbDeleteClick);
    sbClose = new QPushButton(U("화면 닫기"), this);
    connect(sbClose, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch();
    buttons->addWidget(sbDelete);
    buttons->addWidget(sbClose);
    layout->addLayout(buttons);
    resize(1100, 420);
}

void TfrmPhones::sbDeleteClick()
{
    const QModelIndex current = sgPhones->currentIndex();
    states_->DeleteRow(current.isValid() ? current.row() : 0);
}

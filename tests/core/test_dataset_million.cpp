// A windowed list over a million call rows: it opens at once and scrolling from the first
// row to the last and back keeps memory bounded.
#include "TestSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

namespace {

qint64 ResidentKb()
{
    return ProcessStatusKb("VmRSS");
}

class DataSetMillionRows : public DatabaseTest
{
};

TEST_F(DataSetMillionRows, WindowedCallLogScrollsToTheEndAndBackInBoundedMemory)
{
    constexpr int kRows = 1000000;
    QElapsedTimer clock;
    clock.start();
    // A test fixture, not the program: its copy of the database writes without waiting for
    // the disk, and the call table's secondary indexes are built once after the rows are in.
    {
        const QString readName = db.connectionName();
        const QString updateName = updateDb.connectionName();
        db.close();
        updateDb.close();
        QProcess gfix;
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                                           QStringLiteral("SYSDBA"), dbPath});
        gfix.waitForFinished(60000);
        ASSERT_TRUE(db.open() && updateDb.open()) << readName.toStdString() << updateName.toStdString();
    }
    const QStringList indexes = {"IX_CTI_CSTIME", "IX_CTI_TELNO", "IX_CTI_ADDROID", "IX_CTI_CIDOID", "IX_CTI_CALLERSID",
                                 "IX_CTI_CALLEESID", "IX_CTI_NAME", "IX_CTI_DDNAME", "IX_CTI_USERID"};
    for (const QString &index : indexes)
        Exec(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(index));
    {
        // One statement on the server; a million client round trips would take minutes.
        QSqlQuery q(updateDb);
        ASSERT_TRUE(q.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
            "INSERT INTO CTI (OID, SUBAL, NAME, TELNO, CSTIME, CETIME, CTIMES, DOC) VALUES ("
            "LPAD(:i, 9, '0'), 'IN', 'caller ' || MOD(:i, 5000), '010' || LPAD(MOD(:i, 99991), 8, '0'), "
            "'2026-01-01 00:00:00', '2026-01-01 00:01:00', MOD(:i, 600), 'consultation ' || :i); "
            "i = i + 1; END END").arg(kRows)))
            << q.lastError().text().toStdString();
    }
    for (const QString &index : indexes)
        Exec(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(index));
    const qint64 fillMs = clock.restart();

    SqlDataSet log(db, updateDb, QStringLiteral("CTI"));
    log.SetWindowedSelect({QStringLiteral("*"), QString(), {}, {}});
    DataSetModel model(&log);
    const qint64 before = ResidentKb();
    ASSERT_TRUE(log.Open()) << log.LastError().toStdString();
    const qint64 openMs = clock.restart();
    ASSERT_EQ(log.RecordCount(), kRows);
    ASSERT_EQ(model.rowCount(), kRows);
    EXPECT_EQ(model.data(model.index(0, log.FieldIndex(QStringLiteral("OID")))).toString(), "000000000");

    qint64 peak = ResidentKb();
    const int step = log.PageSize();
    // Down to the last row a page at a time, as a view scrolled by its bar's arrow would ask.
    for (int row = 0; row < kRows; row += step) {
        const QString oid = model.data(model.index(row, 0)).toString();
        if (oid != QStringLiteral("%1").arg(row, 9, 10, QChar('0'))) {
            ADD_FAILURE() << "row " << row << " shows " << oid.toStdString();
            break;
        }
        if (row % (step * 500) == 0)
            peak = std::max(peak, ResidentKb());
    }
    ASSERT_TRUE(log.Last());
    EXPECT_EQ(log.AsString("OID"), QStringLiteral("%1").arg(kRows - 1, 9, 10, QChar('0')));
    peak = std::max(peak, ResidentKb());
    const qint64 downMs = clock.restart();
    // Back up from the end, then jumps as a dragged scroll bar makes them.
    for (int row = kRows - 1; row >= kRows - 200 * step; row -= step)
        ASSERT_EQ(model.data(model.index(row, 0)).toString(), QStringLiteral("%1").arg(row, 9, 10, QChar('0')));
    for (int row : {500000, 250000, 750123, 1, 999999, 0})
        ASSERT_EQ(model.data(model.index(row, 0)).toString(), QStringLiteral("%1").arg(row, 9, 10, QChar('0')));
    ASSERT_TRUE(log.First());
    peak = std::max(peak, ResidentKb());
    const qint64 backMs = clock.restart();

    // The server finds and counts: no row is walked on this side.
    ASSERT_TRUE(log.Locate(QStringLiteral("OID"), QStringLiteral("000654321")));
    EXPECT_EQ(log.RecNo(), 654321);
    EXPECT_LE(log.PagesInMemory(), log.CachedPages());
    const qint64 locateMs = clock.restart();

    const qint64 growthMb = (peak - before) / 1024;
    std::printf("fill %lld ms, open %lld ms, down %lld ms, back %lld ms, locate %lld ms, RSS growth %lld MB\n",
                static_cast<long long>(fillMs), static_cast<long long>(openMs), static_cast<long long>(downMs),
                static_cast<long long>(backMs), static_cast<long long>(locateMs), static_cast<long long>(growthMb));
    EXPECT_LT(growthMb, 100);
}

} // namespace

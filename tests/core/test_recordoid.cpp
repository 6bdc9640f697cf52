// Row keys: two windows or two PCs creating rows in the same second must not clash.
#include "core/data/Unrecordoid.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {

const QDateTime kFixed(QDate(2026, 12, 13), QTime(9, 5, 7));

TEST(RecordOid, FormIsTwentyCharacters)
{
    RecordOidGenerator gen([] { return kFixed; }, [] { return 41u; });
    const QString oid = gen.Next();
    EXPECT_EQ(oid, "261213:090507:000041");
    EXPECT_TRUE(QRegularExpression("^\\d{6}:\\d{6}:\\d{6}$").match(NewRecordOid()).hasMatch());
}

TEST(RecordOid, UniqueWithinOneSecondAndAcrossTheWrap)
{
    RecordOidGenerator gen([] { return kFixed; }, [] { return 999990u; });
    QSet<QString> seen;
    for (int i = 0; i < 100000; ++i)
        seen.insert(gen.Next());
    EXPECT_EQ(seen.size(), 100000);
    EXPECT_TRUE(seen.contains("261213:090507:000000")); // wrapped past 999999
}

TEST(RecordOid, TwoGeneratorsInOneSecondDoNotShareAStart)
{
    // Two windows (or PCs) each start the second at their own random point: each generator
    // with the random source it gets by default, made one after the other in the same second.
    // A source seeded alike (by the time, or not at all) gives both the same start; two
    // independent starts meet once in a million, so ten pairs all differ.
    for (int pair = 0; pair < 10; ++pair) {
        RecordOidGenerator a([] { return kFixed; });
        RecordOidGenerator b([] { return kFixed; });
        EXPECT_NE(a.Next(), b.Next()) << "pair " << pair;
    }
}

TEST(RecordOid, NewSecondNewStart)
{
    QDateTime now = kFixed;
    quint32 r = 5;
    RecordOidGenerator gen([&now] { return now; }, [&r] { return r; });
    EXPECT_EQ(gen.Next(), "261213:090507:000005");
    EXPECT_EQ(gen.Next(), "261213:090507:000006");
    now = now.addSecs(1);
    r = 77;
    EXPECT_EQ(gen.Next(), "261213:090508:000077");
}

} // namespace

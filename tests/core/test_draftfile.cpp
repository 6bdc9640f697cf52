// The two files of kept drafts (the message window's and every other window's typed work),
// on a real folder, with what may stand where a draft file is kept: a link to someone's file,
// a dangling link, a folder, a half-written file, a file far too large. A draft is never
// written through a link (the target keeps its bytes and its mode), a file that cannot be read
// is moved aside with its bytes, and every draft written is readable by the user only.
#include "TestSupport.h"

#include "core/ui/Unworkdraft.h"
#include "messaging/Unsmsdraft.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

enum class Store { messages, work };
enum class InPlace { nothing, linkToAFile, danglingLink, folder, halfWritten, tooLarge };

struct DraftFileCase
{
    const char *what;
    Store store;
    InPlace inPlace;
    bool kept;      // the new draft is written
    bool movedAside; // what stood there is under a ".broken-" name afterwards
};

void PrintTo(const DraftFileCase &c, std::ostream *os)
{
    *os << c.what;
}

class DraftFiles : public ::testing::TestWithParam<DraftFileCase>
{
protected:
    TempProgramFolder folder;
};

constexpr QFileDevice::Permissions kSomeonesMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

TEST_P(DraftFiles, ANewDraftNeverGoesThroughOrOverWhatStandsThere)
{
    const DraftFileCase &c = GetParam();
    const QString name = c.store == Store::messages ? smsdraft::DraftFile() : workdraft::DraftFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(name).absolutePath()));
    const QString target = folder.File(QStringLiteral("elsewhere/target.txt"));
    const QByteArray someones = "someone else's file\n";
    QByteArray before;
    switch (c.inPlace) {
    case InPlace::nothing:
        break;
    case InPlace::linkToAFile:
        folder.WriteFile(QStringLiteral("elsewhere/target.txt"), someones);
        ASSERT_TRUE(QFile::setPermissions(target, kSomeonesMode));
        ASSERT_TRUE(QFile::link(target, name));
        break;
    case InPlace::danglingLink:
        ASSERT_TRUE(QFile::link(target, name));
        break;
    case InPlace::folder:
        ASSERT_TRUE(QDir().mkpath(name));
        break;
    case InPlace::halfWritten:
        before = "{\"drafts\": [ {\"text\": \"half";
        break;
    case InPlace::tooLarge:
        before = "{\"drafts\": [" + QByteArray(65 << 20, ' ') + "]}";
        break;
    }
    if (!before.isEmpty()) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(before), before.size());
    }

    QString error;
    bool put = false;
    if (c.store == Store::messages) {
        SmsDraft d;
        d.id = QStringLiteral("w1");
        d.user = QStringLiteral("admin");
        d.text = QStringLiteral("Quarterly report attached");
        d.recipients = {{QStringLiteral("박영희"), QStringLiteral("01098765432")}};
        put = smsdraft::Put(d, &error);
    } else {
        WorkDraft d;
        d.id = QStringLiteral("w1");
        d.kind = QStringLiteral("daymemo");
        d.user = QStringLiteral("admin");
        d.fields = QJsonObject{{QStringLiteral("memo"), QStringLiteral("전화 회신")}};
        put = workdraft::Put(d, &error);
    }
    EXPECT_EQ(put, c.kept) << error.toStdString();
    if (!c.kept) {
        EXPECT_FALSE(error.isEmpty()) << "a draft not kept is told";
    }

    // Whatever a link pointed at is as it was, and nothing was created where a dangling one led.
    if (c.inPlace == InPlace::linkToAFile) {
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), someones);
        EXPECT_EQ(QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), kSomeonesMode);
    }
    if (c.inPlace == InPlace::danglingLink) {
        EXPECT_FALSE(QFileInfo::exists(target)) << "written through a dangling link";
    }

    const QStringList aside = QDir(QFileInfo(name).absolutePath())
                                  .entryList({QFileInfo(name).fileName() + QStringLiteral(".broken-*")},
                                             QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(aside.size(), c.movedAside ? 1 : 0) << aside.join(u' ').toStdString();
    if (c.movedAside && !before.isEmpty() && aside.size() == 1) {
        QFile old(QFileInfo(name).absolutePath() + QLatin1Char('/') + aside[0]);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_TRUE(old.readAll() == before) << "what stood there lost its bytes";
    }

    if (c.kept) {
        const QFileInfo written(name);
        EXPECT_TRUE(written.isFile() && !written.isSymLink());
        EXPECT_EQ(QFile::permissions(name) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                              | QFileDevice::WriteOther),
                  QFileDevice::Permissions()) << "readable by others";
        const qsizetype n = c.store == Store::messages ? smsdraft::Load().size() : workdraft::Load().size();
        EXPECT_EQ(n, 1) << "the draft written is read back";
    }
}

INSTANTIATE_TEST_SUITE_P(
    InPlace, DraftFiles,
    ::testing::Values(
        DraftFileCase{"messages, nothing there", Store::messages, InPlace::nothing, true, false},
        DraftFileCase{"messages, a link to someone's file", Store::messages, InPlace::linkToAFile, false, false},
        DraftFileCase{"messages, a dangling link", Store::messages, InPlace::danglingLink, false, false},
        DraftFileCase{"messages, a folder", Store::messages, InPlace::folder, true, true},
        DraftFileCase{"messages, a half-written file", Store::messages, InPlace::halfWritten, true, true},
        DraftFileCase{"messages, a file far too large", Store::messages, InPlace::tooLarge, true, true},
        DraftFileCase{"work, nothing there", Store::work, InPlace::nothing, true, false},
        // The typed work of a program's end has nowhere else to go: the link itself is moved
        // aside (never followed) and the draft written in its place.
        DraftFileCase{"work, a link to someone's file", Store::work, InPlace::linkToAFile, true, true},
        DraftFileCase{"work, a dangling link", Store::work, InPlace::danglingLink, true, true},
        DraftFileCase{"work, a folder", Store::work, InPlace::folder, true, true},
        DraftFileCase{"work, a half-written file", Store::work, InPlace::halfWritten, true, true},
        DraftFileCase{"work, a file far too large", Store::work, InPlace::tooLarge, true, true}),
    NameFromWhat());

} // namespace

#pragma once
// The contact book's test fixture: a program folder with a fresh copy of the empty database,
// the data module connected to it, and a logged-in user "admin" of office "HQ" with the rights
// to add, change and delete.
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Uninifile.h"
#include "core/ui/Unmessage.h"
#include "core/settings/Unsettings.h"

#include "TestSupport.h"
#include "core/text/Untext.h"

#include <QFile>
#include <QSqlQuery>

#include <QSemaphore>

#include <memory>


class ContactDatabaseTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), "[DATABASE_PATH]\r\ndatabase_address_path="
                                                                     + QFile::encodeName(folder->Path())
                                                                     + "Database\r\n");
        dm = std::make_unique<TDm>();
        Dm->connectErrorNotice = [] {};
        ASSERT_TRUE(Dm->ConnectDatabase(false));
        LoadUserSettings(Dm->UserSettings);
        UserSettings &s = Dm->UserSettings;
        s.user_id = QStringLiteral("admin");
        s.officeid = QStringLiteral("HQ");
        s.name = U("관리자");
        s.DUTY = 1;
        s.READOK = s.WRITEOK = s.DELETEOK = 1;
        s.is_tel_autoform = 1;
        SetMessageSink([this](const QString &text) { messages << text; });
    }
    void TearDown() override
    {
        SetMessageSink({});
        dm.reset();
        DatabaseTest::TearDown();
    }

    void WriteUserInfo(const QString &key, const QString &value)
    {
        TIniFile(folder->File(QStringLiteral("system/Tarnwick.ini"))).WriteString(QStringLiteral("USER_INFO"), key, value);
    }

    void AddContact(const QString &oid, const QString &name, const QString &office = QString(),
                    const QString &hphone = QString(), const QString &tel1 = QString())
    {
        Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, TEL1, SEX) "
                            "VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, '')"),
             {oid, name, office, hphone, tel1});
    }

    void AddCall(const QString &oid, const QString &telno, const QString &addroid = QString())
    {
        Exec(QStringLiteral("INSERT INTO CTI (OID, TELNO, ADDROID, NAME, OFFICE) VALUES (?, ?, ?, ?, '')"),
             {oid, telno, addroid.isNull() ? QStringLiteral("") : addroid, U("미확인")});
    }

    QString CallOwner(const QString &oid)
    {
        return Scalar(QStringLiteral("SELECT ADDROID FROM CTI WHERE OID = ?"), {oid}).toString();
    }

    std::unique_ptr<TDm> dm;
    QStringList messages;
};

// The count thread held from here until Release() or the end of the scope: what the list
// hands it meanwhile (a count, a search or statistics that must read the whole table) waits.
class HeldCountThread
{
public:
    HeldCountThread() : held_(std::make_shared<QSemaphore>())
    {
        RunOnCountThread([held = held_] { held->acquire(); });
    }
    ~HeldCountThread() { Release(); }
    HeldCountThread(const HeldCountThread &) = delete;
    HeldCountThread &operator=(const HeldCountThread &) = delete;
    void Release()
    {
        if (!released_)
            held_->release();
        released_ = true;
    }

private:
    std::shared_ptr<QSemaphore> held_;
    bool released_ = false;
};

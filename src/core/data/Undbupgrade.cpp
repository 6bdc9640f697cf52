#include "core/data/Undbupgrade.h"

#include "core/data/Unfirebird.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

namespace {

enum class ObjectKind { Table, Index, Procedure, Trigger };

struct DbObject
{
    ObjectKind kind;
    const char *name;
    const char *ddl;
};

struct StepDef
{
    UpgradeStep step;
    QList<DbObject> objects;    // created where missing, in this order, in one transaction
    QStringList obsoleteIndexes; // dropped where present, in the same transaction
    QStringList data;           // run after the objects are committed
    QList<DbObject> after;      // created where missing after the data, with the version
};

// The same statements as db/schema.sql; a test compares an upgraded database with the
// delivered one, object by object.
const char kSeekTable[] = R"(CREATE TABLE ADDRSEEK (
  ADDROID  VARCHAR(40) NOT NULL,
  KIND     CHAR(1) NOT NULL,
  SEEKKEY  VARCHAR(16) NOT NULL
))";

const char kSeekSuffixes[] = R"(CREATE PROCEDURE ADDRSEEK_SUFFIXES (AOID VARCHAR(40), AKIND CHAR(1), ATEXT VARCHAR(160))
AS
DECLARE I INTEGER;
DECLARE N INTEGER;
BEGIN
  N = CHAR_LENGTH(COALESCE(ATEXT, ''));
  I = 1;
  WHILE (I <= N) DO
  BEGIN
    INSERT INTO ADDRSEEK (ADDROID, KIND, SEEKKEY) VALUES (:AOID, :AKIND, SUBSTRING(:ATEXT FROM :I FOR 16));
    I = I + 1;
  END
END)";

const char kSeekDigits[] = R"(CREATE PROCEDURE ADDRSEEK_DIGITS (ATEXT VARCHAR(28)) RETURNS (DIGITS VARCHAR(28))
AS
DECLARE I INTEGER;
DECLARE N INTEGER;
DECLARE C VARCHAR(1);
BEGIN
  DIGITS = '';
  N = CHAR_LENGTH(COALESCE(ATEXT, ''));
  I = 1;
  WHILE (I <= N) DO
  BEGIN
    C = SUBSTRING(ATEXT FROM I FOR 1);
    IF (C >= '0' AND C <= '9') THEN DIGITS = DIGITS || C;
    I = I + 1;
  END
  SUSPEND;
END)";

const char kSeekFill[] = R"(CREATE PROCEDURE ADDRSEEK_FILL (AOID VARCHAR(40), ANAME VARCHAR(40), AOFFICE VARCHAR(52),
  P1 VARCHAR(28), P2 VARCHAR(28), P3 VARCHAR(28), P4 VARCHAR(28), P5 VARCHAR(28))
AS
DECLARE D VARCHAR(28);
BEGIN
  DELETE FROM ADDRSEEK WHERE ADDROID = :AOID;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'N', UPPER(:ANAME);
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'N', UPPER(:AOFFICE);
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P1) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P2) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P3) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P4) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P5) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
END)";

const char kSeekTriggerIU[] = R"(CREATE TRIGGER ADDR_SEEK_IU FOR ADDR AFTER INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (UPDATING AND OLD.OID IS DISTINCT FROM NEW.OID) THEN
    DELETE FROM ADDRSEEK WHERE ADDROID = OLD.OID;
  IF (INSERTING OR OLD.OID IS DISTINCT FROM NEW.OID OR OLD.NAME IS DISTINCT FROM NEW.NAME
      OR OLD.OFFICE IS DISTINCT FROM NEW.OFFICE OR OLD.HPHONE IS DISTINCT FROM NEW.HPHONE
      OR OLD.TEL1 IS DISTINCT FROM NEW.TEL1 OR OLD.TEL2 IS DISTINCT FROM NEW.TEL2
      OR OLD.TEL3 IS DISTINCT FROM NEW.TEL3 OR OLD.FAX2 IS DISTINCT FROM NEW.FAX2) THEN
    EXECUTE PROCEDURE ADDRSEEK_FILL NEW.OID, NEW.NAME, NEW.OFFICE, NEW.HPHONE, NEW.TEL1, NEW.TEL2, NEW.TEL3, NEW.FAX2;
END)";

const char kSeekTriggerD[] = R"(CREATE TRIGGER ADDR_SEEK_D FOR ADDR AFTER DELETE POSITION 0
AS
BEGIN
  DELETE FROM ADDRSEEK WHERE ADDROID = OLD.OID;
END)";

// The keys of the contacts already there, written straight into the table while it has no
// index yet (its indexes are made afterwards, at once, which is many times faster than
// keeping them up to date row by row). Keys that the triggers wrote meanwhile for rows of
// other programs, or that an interrupted run left, go first.
const char kSeekClear[] = "DELETE FROM ADDRSEEK";
const char kSeekFillAll[] = R"(EXECUTE BLOCK AS
DECLARE AOID VARCHAR(40); DECLARE ANAME VARCHAR(40); DECLARE AOFFICE VARCHAR(52);
DECLARE P1 VARCHAR(28); DECLARE P2 VARCHAR(28); DECLARE P3 VARCHAR(28); DECLARE P4 VARCHAR(28);
DECLARE P5 VARCHAR(28); DECLARE D VARCHAR(28);
BEGIN
  FOR SELECT OID, NAME, OFFICE, HPHONE, TEL1, TEL2, TEL3, FAX2 FROM ADDR
      INTO :AOID, :ANAME, :AOFFICE, :P1, :P2, :P3, :P4, :P5 DO
  BEGIN
    EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'N', UPPER(:ANAME);
    EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'N', UPPER(:AOFFICE);
    SELECT DIGITS FROM ADDRSEEK_DIGITS(:P1) INTO :D;
    EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
    SELECT DIGITS FROM ADDRSEEK_DIGITS(:P2) INTO :D;
    EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
    SELECT DIGITS FROM ADDRSEEK_DIGITS(:P3) INTO :D;
    EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
    SELECT DIGITS FROM ADDRSEEK_DIGITS(:P4) INTO :D;
    EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
    SELECT DIGITS FROM ADDRSEEK_DIGITS(:P5) INTO :D;
    EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
  END
END)";

const char kLoginTokenTable[] = R"(CREATE TABLE LOGINTOKEN (
  TOKENHASH  VARCHAR(64) NOT NULL,
  USEROID    VARCHAR(40) NOT NULL,
  PCNAME     VARCHAR(60),
  CREATED    TIMESTAMP,
  CONSTRAINT PK_LOGINTOKEN PRIMARY KEY (TOKENHASH)
))";

const char kVersionTable[] = R"(CREATE TABLE SCHEMAVERSION (
  ID       INTEGER NOT NULL,
  VERSION  INTEGER NOT NULL,
  CONSTRAINT PK_SCHEMAVERSION PRIMARY KEY (ID)
))";

// Row 1 holds the version; row 2 is the upgrade lock, held by an uncommitted update.
constexpr int kVersionRow = 1;
constexpr int kLockRow = 2;

DbObject Index(const char *name, const char *ddl)
{
    return {ObjectKind::Index, name, ddl};
}

const QList<StepDef> &StepDefs()
{
    static const QList<StepDef> defs = {
        {{1, QString::fromUtf8("연락처 검색 키 (ADDRSEEK)")},
         {{ObjectKind::Table, "ADDRSEEK", kSeekTable},
          {ObjectKind::Procedure, "ADDRSEEK_SUFFIXES", kSeekSuffixes},
          {ObjectKind::Procedure, "ADDRSEEK_DIGITS", kSeekDigits},
          {ObjectKind::Procedure, "ADDRSEEK_FILL", kSeekFill},
          {ObjectKind::Trigger, "ADDR_SEEK_IU", kSeekTriggerIU},
          {ObjectKind::Trigger, "ADDR_SEEK_D", kSeekTriggerD}},
         {},
         {QString::fromLatin1(kSeekClear), QString::fromLatin1(kSeekFillAll)},
         {Index("IX_ADDRSEEK_KEY", "CREATE INDEX IX_ADDRSEEK_KEY ON ADDRSEEK (KIND, SEEKKEY)"),
          Index("IX_ADDRSEEK_ADDROID", "CREATE INDEX IX_ADDRSEEK_ADDROID ON ADDRSEEK (ADDROID)")}},
        {{2, QString::fromUtf8("연락처 색인 (생일·기념일, 목록 쪽)")},
         {Index("IX_ADDR_HPHONE", "CREATE INDEX IX_ADDR_HPHONE ON ADDR (HPHONE)"),
          Index("IX_ADDR_TEL1", "CREATE INDEX IX_ADDR_TEL1 ON ADDR (TEL1)"),
          Index("IX_ADDR_TEL2", "CREATE INDEX IX_ADDR_TEL2 ON ADDR (TEL2)"),
          Index("IX_ADDR_TEL3", "CREATE INDEX IX_ADDR_TEL3 ON ADDR (TEL3)"),
          Index("IX_ADDR_FAX2", "CREATE INDEX IX_ADDR_FAX2 ON ADDR (FAX2)"),
          Index("IX_ADDR_NAME", "CREATE INDEX IX_ADDR_NAME ON ADDR (NAME)"),
          Index("IX_ADDR_OFFICE", "CREATE INDEX IX_ADDR_OFFICE ON ADDR (OFFICE)"),
          Index("IX_ADDR_NAMECODE", "CREATE INDEX IX_ADDR_NAMECODE ON ADDR (NAMECODE)"),
          Index("IX_ADDR_JUMINNO", "CREATE INDEX IX_ADDR_JUMINNO ON ADDR (JUMINNO)"),
          Index("IX_ADDR_EMAIL", "CREATE INDEX IX_ADDR_EMAIL ON ADDR (EMAIL)"),
          Index("IX_ADDR_DDNAME", "CREATE INDEX IX_ADDR_DDNAME ON ADDR (DDNAME)"),
          Index("IX_ADDR_CONCERN1", "CREATE INDEX IX_ADDR_CONCERN1 ON ADDR (CONCERN1)"),
          Index("IX_ADDR_CONCERN2", "CREATE INDEX IX_ADDR_CONCERN2 ON ADDR (CONCERN2)"),
          Index("IX_ADDR_SELEC", "CREATE INDEX IX_ADDR_SELEC ON ADDR (SELEC)"),
          Index("IX_ADDR_WDATE", "CREATE INDEX IX_ADDR_WDATE ON ADDR (WDATE)"),
          Index("IX_ADDR_EDATE", "CREATE INDEX IX_ADDR_EDATE ON ADDR (EDATE)"),
          Index("IX_ADDR_BIRTHDAY", "CREATE INDEX IX_ADDR_BIRTHDAY ON ADDR (BIRTHDAY)"),
          Index("IX_ADDR_MARRYDAY", "CREATE INDEX IX_ADDR_MARRYDAY ON ADDR (MARRYDAY)"),
          Index("IX_ADDR_EXT1", "CREATE INDEX IX_ADDR_EXT1 ON ADDR (EXT1)"),
          Index("IX_ADDR_EXT2", "CREATE INDEX IX_ADDR_EXT2 ON ADDR (EXT2)"),
          Index("IX_ADDR_NAME_PAGE", "CREATE INDEX IX_ADDR_NAME_PAGE ON ADDR (NAME, OID, USERID, OFFICEID)"),
          Index("IX_ADDR_NAME_PAGE_DESC",
                "CREATE DESCENDING INDEX IX_ADDR_NAME_PAGE_DESC ON ADDR (NAME, OID, USERID, OFFICEID)"),
          Index("IX_ADDR_KEY_PAGE", "CREATE INDEX IX_ADDR_KEY_PAGE ON ADDR (OID, USERID, OFFICEID)"),
          Index("IX_ADDR_NAME_UNICODE",
                "CREATE INDEX IX_ADDR_NAME_UNICODE ON ADDR COMPUTED BY (CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8))"),
          Index("IX_ADDR_BIRTH_MONTHDAY", "CREATE INDEX IX_ADDR_BIRTH_MONTHDAY ON ADDR COMPUTED BY\n"
                                          "  (CASE BIRTHCHK WHEN '+' THEN '+' WHEN '-' THEN '-' END || RIGHT(BIRTHDAY, 5))"),
          Index("IX_ADDR_MARRY_MONTHDAY", "CREATE INDEX IX_ADDR_MARRY_MONTHDAY ON ADDR COMPUTED BY\n"
                                          "  (CASE MARRDCHK WHEN '+' THEN '+' WHEN '-' THEN '-' END || RIGHT(MARRYDAY, 5))")},
         // An earlier build's month indexes, which the month-day keys replace.
         {QStringLiteral("IX_ADDR_BIRTH_MONTH"), QStringLiteral("IX_ADDR_MARRY_MONTH")},
         {},
         {}},
        {{3, QString::fromUtf8("통화 기록 색인")},
         {Index("IX_CTI_CSTIME", "CREATE INDEX IX_CTI_CSTIME ON CTI (CSTIME)"),
          Index("IX_CTI_TELNO", "CREATE INDEX IX_CTI_TELNO ON CTI (TELNO)"),
          Index("IX_CTI_ADDROID", "CREATE INDEX IX_CTI_ADDROID ON CTI (ADDROID)"),
          Index("IX_CTI_CIDOID", "CREATE INDEX IX_CTI_CIDOID ON CTI (CIDOID)"),
          Index("IX_CTI_CALLERSID", "CREATE INDEX IX_CTI_CALLERSID ON CTI (CALLERSID)"),
          Index("IX_CTI_CALLEESID", "CREATE INDEX IX_CTI_CALLEESID ON CTI (CALLEESID)"),
          Index("IX_CTI_NAME", "CREATE INDEX IX_CTI_NAME ON CTI (NAME)"),
          Index("IX_CTI_DDNAME", "CREATE INDEX IX_CTI_DDNAME ON CTI (DDNAME)"),
          Index("IX_CTI_USERID", "CREATE INDEX IX_CTI_USERID ON CTI (USERID)"),
          Index("IX_CTI_LOG_PAGE", "CREATE INDEX IX_CTI_LOG_PAGE ON CTI (CSTIME, RSTIME, OID)"),
          Index("IX_CTI_LOG_PAGE_DESC", "CREATE DESCENDING INDEX IX_CTI_LOG_PAGE_DESC ON CTI (CSTIME, RSTIME, OID)")},
         {},
         {},
         {}},
        {{4, QString::fromUtf8("자동 로그인 토큰 (LOGINTOKEN)")},
         {{ObjectKind::Table, "LOGINTOKEN", kLoginTokenTable}},
         {},
         {},
         {}},
    };
    return defs;
}

QString ErrorText(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

bool ObjectExists(const QSqlDatabase &db, ObjectKind kind, const QString &name, bool &exists, QString &error)
{
    QString sql;
    switch (kind) {
    case ObjectKind::Table:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
        break;
    case ObjectKind::Index:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?");
        break;
    case ObjectKind::Procedure:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?");
        break;
    case ObjectKind::Trigger:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?");
        break;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        error = ErrorText(q.lastError());
        return false;
    }
    q.addBindValue(name);
    if (!q.exec() || !q.next()) {
        error = ErrorText(q.lastError());
        return false;
    }
    exists = q.value(0).toInt() > 0;
    return true;
}

bool Run(const QSqlDatabase &db, const QString &sql, QString &error)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        error = ErrorText(q.lastError());
        return false;
    }
    return true;
}

bool SetVersion(const QSqlDatabase &db, int version, QString &error)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE SCHEMAVERSION SET VERSION = ? WHERE ID = ?"))) {
        error = ErrorText(q.lastError());
        return false;
    }
    q.addBindValue(version);
    q.addBindValue(kVersionRow);
    if (!q.exec()) {
        error = ErrorText(q.lastError());
        return false;
    }
    return true;
}

// Adds the version record to a database that has none. Two programs may do this at once:
// the one that loses finds the record made by the other and goes on.
bool EnsureVersionRecord(const QSqlDatabase &db, QString &error)
{
    bool exists = false;
    if (!ObjectExists(db, ObjectKind::Table, QStringLiteral("SCHEMAVERSION"), exists, error))
        return false;
    if (!exists) {
        QSqlDatabase work = db;
        work.transaction();
        QString createError;
        if (Run(db, QString::fromLatin1(kVersionTable), createError) && work.commit()) {
        } else {
            if (createError.isEmpty())
                createError = ErrorText(work.lastError());
            work.rollback();
            if (!ObjectExists(db, ObjectKind::Table, QStringLiteral("SCHEMAVERSION"), exists, error))
                return false;
            if (!exists) {
                error = createError;
                return false;
            }
        }
    }
    for (int id : {kVersionRow, kLockRow}) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSION WHERE ID = ?"));
        q.addBindValue(id);
        if (!q.exec() || !q.next()) {
            error = ErrorText(q.lastError());
            return false;
        }
        if (q.value(0).toInt() > 0)
            continue;
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO SCHEMAVERSION (ID, VERSION) VALUES (?, 0)"));
        insert.addBindValue(id);
        if (!insert.exec()) {
            // Made by another program meanwhile?
            QSqlQuery again(db);
            again.prepare(QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSION WHERE ID = ?"));
            again.addBindValue(id);
            if (!again.exec() || !again.next() || again.value(0).toInt() == 0) {
                error = ErrorText(insert.lastError());
                return false;
            }
        }
    }
    return true;
}

// Takes the upgrade lock: an update of the lock row left uncommitted. A program that holds it
// makes the next one wait here; when the holder ends its transaction the waiter gets the row
// (or an update conflict, and tries again).
bool TakeLock(const QSqlDatabase &lock, QString &error)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QSqlDatabase db = lock;
        if (!db.transaction()) {
            error = ErrorText(db.lastError());
            return false;
        }
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE SCHEMAVERSION SET VERSION = VERSION + 1 WHERE ID = ?"));
        q.addBindValue(kLockRow);
        if (q.exec())
            return true;
        error = ErrorText(q.lastError());
        db.rollback();
        QThread::msleep(100);
    }
    return false;
}

void ReleaseLock(const QSqlDatabase &lock)
{
    QSqlDatabase db = lock;
    db.rollback();
}

// Drops what this run created of a step whose data part failed, so the database is as it
// was before the step.
void DropCreated(const QSqlDatabase &db, const QList<const DbObject *> &created)
{
    QSqlDatabase work = db;
    work.transaction();
    QString ignored;
    for (auto it = created.crbegin(); it != created.crend(); ++it) {
        const DbObject &o = **it;
        const char *what = o.kind == ObjectKind::Table       ? "TABLE"
                           : o.kind == ObjectKind::Index     ? "INDEX"
                           : o.kind == ObjectKind::Procedure ? "PROCEDURE"
                                                             : "TRIGGER";
        Run(db, QStringLiteral("DROP %1 %2").arg(QLatin1String(what), QLatin1String(o.name)), ignored);
    }
    work.commit();
}

bool RunStep(const QSqlDatabase &db, const StepDef &def, QString &error)
{
    QSqlDatabase work = db;
    QList<const DbObject *> created;
    if (!work.transaction()) {
        error = ErrorText(work.lastError());
        return false;
    }
    for (const DbObject &o : def.objects) {
        bool exists = false;
        if (!ObjectExists(db, o.kind, QLatin1String(o.name), exists, error) ||
            (!exists && !Run(db, QString::fromLatin1(o.ddl), error))) {
            work.rollback();
            return false;
        }
        if (!exists)
            created << &o;
    }
    for (const QString &name : def.obsoleteIndexes) {
        bool exists = false;
        if (!ObjectExists(db, ObjectKind::Index, name, exists, error) ||
            (exists && !Run(db, QStringLiteral("DROP INDEX %1").arg(name), error))) {
            work.rollback();
            return false;
        }
    }
    // Without a data part the objects and the version go in one transaction. A table made in
    // a transaction can be filled only after its commit, so a step with data commits its
    // objects first; the version comes with the data, and until then readers take the
    // objects as not there (ContactSeekKeysReady).
    // A database of an earlier build of this program has every object of the step already,
    // and its triggers have kept the data right: then the data is not made again.
    bool complete = created.isEmpty();
    for (const DbObject &o : def.after) {
        bool exists = false;
        if (!ObjectExists(db, o.kind, QLatin1String(o.name), exists, error)) {
            work.rollback();
            return false;
        }
        complete = complete && exists;
    }
    if (!def.data.isEmpty() && !complete) {
        if (!work.commit()) {
            error = ErrorText(work.lastError());
            work.rollback();
            return false;
        }
        if (!work.transaction()) {
            error = ErrorText(work.lastError());
            DropCreated(db, created);
            return false;
        }
        for (const QString &sql : def.data) {
            if (!Run(db, sql, error)) {
                work.rollback();
                DropCreated(db, created);
                return false;
            }
        }
        // The data is committed before the indexes over it are made (the same rule as for a
        // new table); the version still says "not there" until the indexes come with it.
        if (!def.after.isEmpty()) {
            if (!work.commit() || !work.transaction()) {
                error = ErrorText(work.lastError());
                work.rollback();
                DropCreated(db, created);
                return false;
            }
            for (const DbObject &o : def.after) {
                bool exists = false;
                if (!ObjectExists(db, o.kind, QLatin1String(o.name), exists, error) ||
                    (!exists && !Run(db, QString::fromLatin1(o.ddl), error))) {
                    work.rollback();
                    DropCreated(db, created);
                    return false;
                }
            }
        }
    }
    if (!SetVersion(db, def.step.version, error)) {
        work.rollback();
        if (!def.data.isEmpty() && !complete)
            DropCreated(db, created);
        return false;
    }
    if (!work.commit()) {
        error = ErrorText(work.lastError());
        work.rollback();
        if (!def.data.isEmpty() && !complete)
            DropCreated(db, created);
        return false;
    }
    return true;
}

const UpgradeStep &VersionRecordStep()
{
    static const UpgradeStep step{0, QString::fromUtf8("데이터베이스 버전 기록 (SCHEMAVERSION)")};
    return step;
}

} // namespace

const QList<UpgradeStep> &UpgradeSteps()
{
    static const QList<UpgradeStep> steps = [] {
        QList<UpgradeStep> list;
        for (const StepDef &def : StepDefs())
            list << def.step;
        return list;
    }();
    return steps;
}

int ReadSchemaVersion(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return -1;
    bool exists = false;
    QString error;
    if (!ObjectExists(db, ObjectKind::Table, QStringLiteral("SCHEMAVERSION"), exists, error))
        return -1;
    if (!exists)
        return 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT VERSION FROM SCHEMAVERSION WHERE ID = ?"));
    q.addBindValue(kVersionRow);
    if (!q.exec())
        return -1;
    return q.next() ? q.value(0).toInt() : 0;
}

bool ContactSeekKeysReady(const QSqlDatabase &db)
{
    return ReadSchemaVersion(db) >= 1;
}

UpgradeResult UpgradeDatabase(const QSqlDatabase &work, const QSqlDatabase &lock,
                              const std::function<void(const UpgradeStep &)> &onStep)
{
    UpgradeResult result;
    const int before = ReadSchemaVersion(work);
    result.fromVersion = before;
    result.version = before;
    if (before == kSchemaVersion)
        return result;
    if (before > kSchemaVersion) {
        result.kind = UpgradeResult::Newer;
        return result;
    }
    auto fail = [&](const UpgradeStep &step, const QString &error) {
        result.kind = UpgradeResult::Failed;
        result.failedStep = step.name;
        result.databaseText = error;
        result.version = std::max(0, ReadSchemaVersion(work));
        return result;
    };
    QString error;
    if (before < 0)
        return fail(VersionRecordStep(), ErrorText(work.lastError()));
    if (!EnsureVersionRecord(work, error))
        return fail(VersionRecordStep(), error);
    if (!TakeLock(lock, error))
        return fail(VersionRecordStep(), error);
    // Another program may have done the work while this one waited for the lock.
    int version = ReadSchemaVersion(work);
    result.fromVersion = before;
    if (version > kSchemaVersion) {
        ReleaseLock(lock);
        result.kind = UpgradeResult::Newer;
        result.version = version;
        return result;
    }
    for (const StepDef &def : StepDefs()) {
        if (def.step.version <= version)
            continue;
        if (onStep)
            onStep(def.step);
        if (!RunStep(work, def, error)) {
            ReleaseLock(lock);
            return fail(def.step, error);
        }
        version = def.step.version;
        result.kind = UpgradeResult::Upgraded;
    }
    ReleaseLock(lock);
    result.version = version;
    return result;
}

UpgradeResult UpgradeDatabaseNamed(const QString &databaseName, const FirebirdLogin &login,
                                   const std::function<void(const UpgradeStep &)> &onStep)
{
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    const QString workName = QStringLiteral("upgrade-work-") + tag;
    const QString lockName = QStringLiteral("upgrade-lock-") + tag;
    UpgradeResult result;
    {
        QSqlDatabase work = AddFirebirdConnection(workName, databaseName, login);
        QSqlDatabase lock = AddFirebirdConnection(lockName, databaseName, login);
        if (!work.open() || !lock.open()) {
            result.kind = UpgradeResult::Failed;
            result.failedStep = VersionRecordStep().name;
            result.databaseText = ErrorText(work.isOpen() ? lock.lastError() : work.lastError());
        } else {
            result = UpgradeDatabase(work, lock, onStep);
        }
        work.close();
        lock.close();
    }
    QSqlDatabase::removeDatabase(workName);
    QSqlDatabase::removeDatabase(lockName);
    return result;
}

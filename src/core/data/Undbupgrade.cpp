#include "core/data/Undbupgrade.h"

#include "core/data/Undataset.h"
#include "core/data/Unfirebird.h"
#include "core/platform/SocketWatch.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <algorithm>

namespace {

enum class ObjectKind { Table, Index, Procedure, Trigger, Generator };

// ---------------------------------------------------------------------------------------------
// The schema script, read as the objects it creates.

struct ScriptColumn
{
    QString name;
    QString definition;  // as written after the name: type, default, NOT NULL
    QString type;        // the type alone, e.g. "VARCHAR(40)" or "BLOB SUB_TYPE TEXT"
    int textLength = -1; // characters of a CHAR or VARCHAR; -1 for other types
    bool notNull = false;
    QString defaultValue; // as written, empty for none
};

struct ScriptConstraint
{
    QString name;  // empty when the script gives none
    QString text;  // as written, for ALTER TABLE ... ADD
    bool primary = false;
    QStringList columns;
};

struct ScriptObject
{
    ObjectKind kind = ObjectKind::Table;
    QString name;
    QString table; // the table of an index or a trigger
    QString sql;
    QList<ScriptColumn> columns;
    QList<ScriptConstraint> constraints;
};

// One past the quoted text of SQL that starts at i (its closing quote, or the end).
qsizetype QuotedEnd(const QString &text, qsizetype i)
{
    const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
    return end < 0 ? text.size() : end + 1;
}

// The end of a comment of SQL that starts at i (a line comment ends before its line break),
// or -1 when none starts there.
qsizetype SqlCommentEnd(const QString &text, qsizetype i)
{
    if (i + 1 >= text.size())
        return -1;
    if (text[i] == QLatin1Char('-') && text[i + 1] == QLatin1Char('-')) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? text.size() : end;
    }
    if (text[i] == QLatin1Char('/') && text[i + 1] == QLatin1Char('*')) {
        const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? text.size() : end + 2;
    }
    return -1;
}

// Statements of an isql script: comments dropped, split at the terminator, which SET TERM
// changes; quoted texts are kept whole.
QStringList SplitScript(const QString &text)
{
    QStringList out;
    QString statement;
    QString terminator = QStringLiteral(";");
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype stop = QuotedEnd(text, i);
            statement += text.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (const qsizetype end = SqlCommentEnd(text, i); end >= 0) {
            i = end - 1;
            continue;
        }
        if (text.mid(i, terminator.size()) == terminator) {
            const QString s = statement.trimmed();
            statement.clear();
            i += terminator.size() - 1;
            static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const auto m = setTerm.match(s);
            if (m.hasMatch())
                terminator = m.captured(1);
            else if (!s.isEmpty())
                out << s;
            continue;
        }
        statement += c;
    }
    return out;
}

// Splits at the commas outside brackets and quotes.
QStringList SplitTopLevel(const QString &text)
{
    QStringList out;
    QString item;
    int depth = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')'))
            --depth;
        if (!quoted && depth == 0 && c == QLatin1Char(',')) {
            out << item.trimmed();
            item.clear();
            continue;
        }
        item += c;
    }
    if (!item.trimmed().isEmpty())
        out << item.trimmed();
    return out;
}

QRegularExpression Pattern(const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

void ParseTable(ScriptObject &table)
{
    const qsizetype open = table.sql.indexOf(QLatin1Char('('));
    const qsizetype close = table.sql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return;
    static const QRegularExpression constraintNamed = Pattern("^CONSTRAINT\\s+(\\w+)\\s+(.*)$");
    static const QRegularExpression constraintBare = Pattern("^(PRIMARY\\s+KEY|UNIQUE|FOREIGN\\s+KEY|CHECK)\\b");
    static const QRegularExpression primaryKey = Pattern("PRIMARY\\s+KEY\\s*\\(([^)]*)\\)");
    static const QRegularExpression column = Pattern("^(\\w+)\\s+(.*)$");
    static const QRegularExpression text = Pattern("^((?:VAR)?CHAR(?:ACTER)?(?:\\s+VARYING)?)\\s*\\(\\s*(\\d+)\\s*\\)");
    static const QRegularExpression defaultClause = Pattern("\\s*\\bDEFAULT\\s+('(?:[^']|'')*'|[-+]?[\\w.]+)");
    static const QRegularExpression notNull = Pattern("\\s*\\bNOT\\s+NULL\\b");
    for (const QString &item : SplitTopLevel(table.sql.mid(open + 1, close - open - 1))) {
        const auto named = constraintNamed.match(item);
        if (named.hasMatch() || constraintBare.match(item).hasMatch()) {
            ScriptConstraint c;
            c.name = named.hasMatch() ? named.captured(1).toUpper() : QString();
            c.text = item;
            const auto pk = primaryKey.match(item);
            c.primary = pk.hasMatch();
            if (c.primary)
                for (const QString &col : pk.captured(1).split(QLatin1Char(',')))
                    c.columns << col.trimmed().toUpper();
            table.constraints << c;
            continue;
        }
        const auto m = column.match(item);
        if (!m.hasMatch())
            continue;
        ScriptColumn c;
        c.name = m.captured(1).toUpper();
        c.definition = m.captured(2).trimmed();
        QString type = c.definition;
        const auto d = defaultClause.match(type);
        if (d.hasMatch()) {
            c.defaultValue = d.captured(1);
            type.remove(d.capturedStart(0), d.capturedLength(0));
        }
        const auto nn = notNull.match(type);
        if (nn.hasMatch()) {
            c.notNull = true;
            type.remove(nn.capturedStart(0), nn.capturedLength(0));
        }
        c.type = type.simplified();
        const auto t = text.match(c.type);
        if (t.hasMatch())
            c.textLength = t.captured(2).toInt();
        table.columns << c;
    }
}

QList<ScriptObject> ParseScript(const QByteArray &script)
{
    static const QRegularExpression table = Pattern("^CREATE\\s+TABLE\\s+(\\w+)\\s*\\(");
    static const QRegularExpression index =
        Pattern("^CREATE\\s+(?:UNIQUE\\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX\\s+(\\w+)\\s+ON\\s+(\\w+)");
    static const QRegularExpression procedure = Pattern("^CREATE\\s+(?:OR\\s+ALTER\\s+)?PROCEDURE\\s+(\\w+)");
    static const QRegularExpression trigger = Pattern("^CREATE\\s+(?:OR\\s+ALTER\\s+)?TRIGGER\\s+(\\w+)(?:\\s+FOR\\s+(\\w+))?");
    static const QRegularExpression generator = Pattern("^CREATE\\s+(?:GENERATOR|SEQUENCE)\\s+(\\w+)");
    QList<ScriptObject> out;
    for (const QString &sql : SplitScript(QString::fromUtf8(script))) {
        ScriptObject o;
        o.sql = sql;
        QRegularExpressionMatch m;
        if ((m = table.match(sql)).hasMatch()) {
            o.kind = ObjectKind::Table;
            o.name = m.captured(1).toUpper();
            ParseTable(o);
        } else if ((m = index.match(sql)).hasMatch()) {
            o.kind = ObjectKind::Index;
            o.name = m.captured(1).toUpper();
            o.table = m.captured(2).toUpper();
        } else if ((m = procedure.match(sql)).hasMatch()) {
            o.kind = ObjectKind::Procedure;
            o.name = m.captured(1).toUpper();
        } else if ((m = trigger.match(sql)).hasMatch()) {
            o.kind = ObjectKind::Trigger;
            o.name = m.captured(1).toUpper();
            o.table = m.captured(2).toUpper();
        } else if ((m = generator.match(sql)).hasMatch()) {
            o.kind = ObjectKind::Generator;
            o.name = m.captured(1).toUpper();
        } else {
            continue; // rows, COMMIT, SET SQL DIALECT: a new database's, not the upgrade's
        }
        out << o;
    }
    return out;
}

// Row 1 holds the version; row 2 is the upgrade lock, held by an uncommitted update. Row 3,
// while present, says the contacts' search keys were made by a body the upgrade has since
// replaced and must be written again; it goes with the keys' last slice.
constexpr int kVersionRow = 1;
constexpr int kLockRow = 2;
constexpr int kStaleKeysRow = 3;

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
    case ObjectKind::Generator:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?");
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
bool EnsureVersionRecord(const QSqlDatabase &db, const QString &tableSql, QString &error)
{
    bool exists = false;
    if (!ObjectExists(db, ObjectKind::Table, QStringLiteral("SCHEMAVERSION"), exists, error))
        return false;
    if (!exists) {
        QSqlDatabase work = db;
        work.transaction();
        QString createError;
        if (Run(db, tableSql, createError) && work.commit()) {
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
        if (!ExecBound(q, QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSION WHERE ID = ?"), {id}) || !q.next()) {
            error = ErrorText(FailureOn(db, q.lastError()));
            return false;
        }
        if (q.value(0).toInt() > 0)
            continue;
        QSqlQuery insert(db);
        if (!ExecBound(insert, QStringLiteral("INSERT INTO SCHEMAVERSION (ID, VERSION) VALUES (?, 0)"), {id})) {
            const QSqlError failure = FailureOn(db, insert.lastError());
            // Made by another program meanwhile?
            QSqlQuery again(db);
            if (IsLostConnectionError(failure) ||
                !ExecBound(again, QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSION WHERE ID = ?"), {id}) ||
                !again.next() || again.value(0).toInt() == 0) {
                error = ErrorText(failure);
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
        if (ExecBound(q, QStringLiteral("UPDATE SCHEMAVERSION SET VERSION = VERSION + 1 WHERE ID = ?"), {kLockRow}))
            return true;
        const QSqlError failure = FailureOn(db, q.lastError());
        error = ErrorText(failure);
        db.rollback();
        // A lost server is not a lock another program holds: waiting for it does not help.
        if (IsLostConnectionError(failure))
            return false;
        QThread::msleep(100);
    }
    return false;
}

void ReleaseLock(const QSqlDatabase &lock)
{
    QSqlDatabase db = lock;
    db.rollback();
}


// ---------------------------------------------------------------------------------------------
// What the database has.

struct DbColumn
{
    int type = 0;        // RDB$FIELD_TYPE: 14 CHAR, 37 VARCHAR
    int textLength = 0;  // characters
    bool notNull = false;
    QString defaultValue;
};

struct Catalogue
{
    QSet<QString> tables, indexes, procedures, triggers, generators, constraints, tablesWithPrimaryKey;
    QHash<QString, QHash<QString, DbColumn>> columns;
    // What a procedure or trigger of the database is, in the form RoutineForm gives the script's.
    QHash<QString, QString> procedureForms, triggerForms;

    bool Has(ObjectKind kind, const QString &name) const
    {
        switch (kind) {
        case ObjectKind::Table: return tables.contains(name);
        case ObjectKind::Index: return indexes.contains(name);
        case ObjectKind::Procedure: return procedures.contains(name);
        case ObjectKind::Trigger: return triggers.contains(name);
        case ObjectKind::Generator: return generators.contains(name);
        }
        return false;
    }
};

bool ReadNames(const QSqlDatabase &db, const char *sql, QSet<QString> &out, QString &error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(sql))) {
        error = ErrorText(q.lastError());
        return false;
    }
    while (q.next())
        out.insert(q.value(0).toString().trimmed().toUpper());
    return true;
}

QString DefaultText(const QVariant &source)
{
    QString text = source.typeId() == QMetaType::QByteArray ? QString::fromUtf8(source.toByteArray()) : source.toString();
    text = text.trimmed();
    if (text.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
        text = text.mid(7).trimmed();
    return text;
}

// SQL text with its comments dropped and every run of blanks one space: how a body is
// compared, as the engine keeps a body as it was sent (with the comments an isql script had).
QString NormalisedSql(const QString &text)
{
    QString out;
    bool blank = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (const qsizetype end = SqlCommentEnd(text, i); end >= 0) {
            i = end - 1;
            blank = true;
            continue;
        }
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += QLatin1Char(' ');
        blank = false;
        const qsizetype stop = c == QLatin1Char('\'') ? QuotedEnd(text, i) : i + 1;
        out += text.mid(i, stop - i);
        i = stop - 1;
    }
    return out;
}

// The parameters of a procedure as one text: direction, name and, for texts, type and length.
QString ParameterForm(bool output, const QString &name, int type, int textLength)
{
    const bool text = type == 14 || type == 37;
    return QStringLiteral("%1 %2 %3;").arg(output ? QStringLiteral("O") : QStringLiteral("I"), name.trimmed().toUpper(),
                                            text ? QStringLiteral("%1(%2)").arg(type).arg(textLength) : QStringLiteral("-"));
}

// A trigger's table, kind and position as one text; RDB$TRIGGER_TYPE counts BEFORE/AFTER in its
// lowest bit and each of up to three events in two bits above it.
QString TriggerHeaderForm(const QString &table, int type, int position, bool active)
{
    return QStringLiteral("%1 %2 %3 %4").arg(table.trimmed().toUpper()).arg(type).arg(position).arg(active ? 1 : 0);
}

// The form of the script's procedure or trigger that the database's is compared with: its
// header (parameters; table, events, position) and its body (from AS), or an empty text when
// the header is not one this reads, so that the object is always written again.
QString RoutineForm(ObjectKind kind, const QString &sql)
{
    static const QRegularExpression as = Pattern("\\bAS\\b");
    const auto m = as.match(sql);
    if (!m.hasMatch())
        return {};
    const QString header = sql.left(m.capturedStart());
    QString body = sql.mid(m.capturedEnd());
    if (kind == ObjectKind::Procedure) {
        static const QRegularExpression name = Pattern("^CREATE\\s+(?:OR\\s+ALTER\\s+)?PROCEDURE\\s+\\w+\\s*");
        static const QRegularExpression returns = Pattern("^RETURNS\\s*");
        static const QRegularExpression parameter = Pattern("^(\\w+)\\s+(.*)$");
        static const QRegularExpression text = Pattern("^(VAR)?CHAR(?:ACTER)?(?:\\s+VARYING)?\\s*\\(\\s*(\\d+)\\s*\\)");
        const QString trimmed = header.trimmed();
        const auto n = name.match(trimmed);
        if (!n.hasMatch())
            return {};
        // The bracketed input list, then RETURNS and the bracketed output list, each optional.
        QString rest = trimmed.mid(n.capturedEnd());
        QStringList lists(2);
        for (int output = 0; output < 2 && !rest.isEmpty(); ++output) {
            if (!output && !rest.startsWith(QLatin1Char('(')))
                continue;
            if (output) {
                const auto r = returns.match(rest);
                if (!r.hasMatch())
                    return {};
                rest = rest.mid(r.capturedEnd());
            }
            if (!rest.startsWith(QLatin1Char('(')))
                return {};
            int depth = 0;
            qsizetype close = -1;
            for (qsizetype i = 0; i < rest.size() && close < 0; ++i) {
                if (rest[i] == QLatin1Char('('))
                    ++depth;
                else if (rest[i] == QLatin1Char(')') && --depth == 0)
                    close = i;
            }
            if (close < 0)
                return {};
            lists[output] = rest.mid(1, close - 1);
            rest = rest.mid(close + 1).trimmed();
        }
        if (!rest.isEmpty())
            return {};
        QString form;
        for (int output = 0; output < 2; ++output) {
            for (const QString &item : SplitTopLevel(lists[output])) {
                const auto p = parameter.match(item);
                if (!p.hasMatch())
                    return {};
                const auto t = text.match(p.captured(2).trimmed());
                form += t.hasMatch() ? ParameterForm(output, p.captured(1), t.captured(1).isEmpty() ? 14 : 37, t.captured(2).toInt())
                                     : ParameterForm(output, p.captured(1), 0, 0);
            }
        }
        return form + QLatin1Char('|') + NormalisedSql(body);
    }
    static const QRegularExpression shape = Pattern(
        "^CREATE\\s+(?:OR\\s+ALTER\\s+)?TRIGGER\\s+\\w+\\s+FOR\\s+(\\w+)\\s+(?:(ACTIVE|INACTIVE)\\s+)?(BEFORE|AFTER)\\s+"
        "((?:INSERT|UPDATE|DELETE)(?:\\s+OR\\s+(?:INSERT|UPDATE|DELETE)){0,2})(?:\\s+POSITION\\s+(\\d+))?\\s*$");
    const auto h = shape.match(header.trimmed());
    if (!h.hasMatch())
        return {};
    int type = h.captured(3).compare(QLatin1String("AFTER"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    int slot = 1;
    for (const QString &event : h.captured(4).split(Pattern("\\s+OR\\s+"))) {
        const QString e = event.trimmed().toUpper();
        const int action = e == QLatin1String("INSERT") ? 1 : e == QLatin1String("UPDATE") ? 2 : 3;
        type += action << (2 * slot - 1);
        ++slot;
    }
    const bool active = h.captured(2).compare(QLatin1String("INACTIVE"), Qt::CaseInsensitive) != 0;
    return TriggerHeaderForm(h.captured(1), type - 1, h.captured(5).toInt(), active) + QLatin1Char('|') + NormalisedSql(body);
}

QString SourceText(const QVariant &source)
{
    return source.typeId() == QMetaType::QByteArray ? QString::fromUtf8(source.toByteArray()) : source.toString();
}

bool ReadRoutineForms(const QSqlDatabase &db, Catalogue &c, QString &error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QHash<QString, QString> parameters;
    if (!q.exec(QStringLiteral(
            "SELECT P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NAME, F.RDB$FIELD_TYPE, "
            "COALESCE(F.RDB$CHARACTER_LENGTH, 0) FROM RDB$PROCEDURE_PARAMETERS P "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
            "ORDER BY P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER"))) {
        error = ErrorText(q.lastError());
        return false;
    }
    while (q.next())
        parameters[q.value(0).toString().trimmed().toUpper()] +=
            ParameterForm(q.value(1).toInt() != 0, q.value(2).toString(), q.value(3).toInt(), q.value(4).toInt());
    if (!q.exec(QStringLiteral("SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES"))) {
        error = ErrorText(q.lastError());
        return false;
    }
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed().toUpper();
        c.procedureForms.insert(name, parameters.value(name) + QLatin1Char('|') + NormalisedSql(SourceText(q.value(1))));
    }
    if (!q.exec(QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                               "COALESCE(RDB$TRIGGER_INACTIVE, 0), RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                               "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))) {
        error = ErrorText(q.lastError());
        return false;
    }
    static const QRegularExpression leadingAs = Pattern("^\\s*AS\\b");
    while (q.next()) {
        QString body = SourceText(q.value(5));
        const auto m = leadingAs.match(body);
        if (m.hasMatch())
            body = body.mid(m.capturedEnd());
        c.triggerForms.insert(q.value(0).toString().trimmed().toUpper(),
                              TriggerHeaderForm(q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                                                q.value(4).toInt() == 0) +
                                  QLatin1Char('|') + NormalisedSql(body));
    }
    return true;
}

bool ReadCatalogue(const QSqlDatabase &db, Catalogue &c, QString &error)
{
    if (!ReadRoutineForms(db, c, error))
        return false;
    if (!ReadNames(db, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", c.tables, error) ||
        !ReadNames(db, "SELECT RDB$INDEX_NAME FROM RDB$INDICES", c.indexes, error) ||
        !ReadNames(db, "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES", c.procedures, error) ||
        !ReadNames(db, "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS", c.triggers, error) ||
        !ReadNames(db, "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS", c.generators, error) ||
        !ReadNames(db, "SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS", c.constraints, error) ||
        !ReadNames(db, "SELECT RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
                   c.tablesWithPrimaryKey, error))
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
            "COALESCE(RF.RDB$NULL_FLAG, 0), RF.RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0"))) {
        error = ErrorText(q.lastError());
        return false;
    }
    while (q.next()) {
        DbColumn col;
        col.type = q.value(2).toInt();
        col.textLength = q.value(3).toInt();
        col.notNull = q.value(4).toInt() != 0;
        col.defaultValue = DefaultText(q.value(5));
        c.columns[q.value(0).toString().trimmed().toUpper()].insert(q.value(1).toString().trimmed().toUpper(), col);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The upgrade.

// Indexes of earlier builds that later ones replaced (the month indexes of the anniversaries,
// replaced by the month-day keys); dropped where present.
const char *const kObsoleteIndexes[] = {"IX_ADDR_BIRTH_MONTH", "IX_ADDR_MARRY_MONTH"};

// The contacts' search keys are written by the script's procedure a slice at a time, so the
// upgrade can say how far it is.
const char kSeekFillProcedure[] = "ADDRSEEK_FILL_NEXT";
constexpr int kSeekSliceContacts = 500;

QString StageVersionRecord() { return QString::fromUtf8("데이터베이스 버전 기록 (SCHEMAVERSION)"); }
QString StageStructure() { return QString::fromUtf8("데이터베이스 구조 (표·열·프로시저·트리거)"); }
QString StageSeekKeys() { return QString::fromUtf8("연락처 검색 키 (ADDRSEEK)"); }
QString StageIndexes() { return QString::fromUtf8("검색 색인 (INDEX)"); }

const char *KindWord(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Table: return "TABLE";
    case ObjectKind::Index: return "INDEX";
    case ObjectKind::Procedure: return "PROCEDURE";
    case ObjectKind::Trigger: return "TRIGGER";
    case ObjectKind::Generator: return "GENERATOR";
    }
    return "";
}

// What one run changed, so that a run that fails after the structure is committed can be
// undone.
struct Changes
{
    QList<std::pair<ObjectKind, QString>> created;           // in the order made
    QList<std::pair<QString, QString>> addedColumns;          // table, column
    QList<std::pair<QString, QString>> addedConstraints;      // table, constraint
    // Columns added NOT NULL with a stand-in default, which goes once the rows have values.
    QList<std::pair<QString, const ScriptColumn *>> standInDefaults;
    // Key columns so added, which get a value of their own in every row.
    QList<std::pair<QString, const ScriptColumn *>> keyFills;
    QList<std::pair<QString, const ScriptConstraint *>> constraints; // added after the key fill
    QList<const ScriptObject *> indexes;                     // made last
};

void Undo(const QSqlDatabase &db, const Changes &changes)
{
    QSqlDatabase work = db;
    work.rollback();
    work.transaction();
    QString ignored;
    for (auto it = changes.addedConstraints.crbegin(); it != changes.addedConstraints.crend(); ++it)
        Run(db, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(it->first, it->second), ignored);
    for (auto it = changes.created.crbegin(); it != changes.created.crend(); ++it)
        Run(db, QStringLiteral("DROP %1 %2").arg(QLatin1String(KindWord(it->first)), it->second), ignored);
    for (auto it = changes.addedColumns.crbegin(); it != changes.addedColumns.crend(); ++it)
        Run(db, QStringLiteral("ALTER TABLE %1 DROP %2").arg(it->first, it->second), ignored);
    work.commit();
}

QString StandInDefault(const ScriptColumn &c)
{
    return c.textLength >= 0 ? QStringLiteral("''") : QStringLiteral("0");
}

// Adds to one existing table what the script gives it and the database lacks: columns, wider
// texts, defaults; keys and other named constraints come after the rows have their values.
bool CompleteTable(const QSqlDatabase &db, const ScriptObject &table, const Catalogue &catalogue, Changes &changes,
                   QString &error)
{
    const QHash<QString, DbColumn> have = catalogue.columns.value(table.name);
    for (const ScriptColumn &c : table.columns) {
        const auto found = have.constFind(c.name);
        if (found == have.cend()) {
            QString sql;
            if (c.notNull && c.defaultValue.isEmpty()) {
                // Rows already there need a value: a stand-in, dropped again afterwards.
                sql = QStringLiteral("ALTER TABLE %1 ADD %2 %3 DEFAULT %4 NOT NULL").arg(table.name, c.name, c.type, StandInDefault(c));
                changes.standInDefaults << std::pair{table.name, &c};
                for (const ScriptConstraint &k : table.constraints)
                    if (k.primary && k.columns.contains(c.name))
                        changes.keyFills << std::pair{table.name, &c};
            } else {
                sql = QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table.name, c.name, c.definition);
            }
            if (!Run(db, sql, error))
                return false;
            changes.addedColumns << std::pair{table.name, c.name};
            continue;
        }
        const DbColumn &d = found.value();
        const bool dbText = d.type == 14 || d.type == 37;
        if (c.textLength > 0 && dbText && d.textLength < c.textLength &&
            !Run(db, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table.name, c.name, c.type), error))
            return false;
        if (!c.defaultValue.isEmpty() && d.defaultValue != c.defaultValue &&
            !Run(db, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3").arg(table.name, c.name, c.defaultValue), error))
            return false;
    }
    for (const ScriptConstraint &k : table.constraints) {
        if (k.primary ? catalogue.tablesWithPrimaryKey.contains(table.name) || catalogue.constraints.contains(k.name)
                      : k.name.isEmpty() || catalogue.constraints.contains(k.name))
            continue;
        changes.constraints << std::pair{table.name, &k};
    }
    return true;
}

// Every row gets a key of its own in a key column just added: the time of the upgrade in the
// program's key form "yymmdd:hhnnss", a colon and the row's number.
bool FillKeys(const QSqlDatabase &db, const QString &table, const ScriptColumn &c, QString &error)
{
    const QString value = c.textLength >= 0
                              ? QStringLiteral("'%1:' || CASE WHEN :N < 1000000 THEN LPAD(:N, 6, '0') ELSE :N END")
                                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd:HHmmss")))
                              : QStringLiteral(":N");
    return Run(db,
               QStringLiteral("EXECUTE BLOCK AS DECLARE N INTEGER = 0; DECLARE K CHAR(8) CHARACTER SET OCTETS; BEGIN "
                              "FOR SELECT RDB$DB_KEY FROM %1 INTO :K DO BEGIN N = N + 1; "
                              "UPDATE %1 SET %2 = %3 WHERE RDB$DB_KEY = :K; END END")
                   .arg(table, c.name, value),
               error);
}

bool Begin(const QSqlDatabase &db, QString &error)
{
    QSqlDatabase work = db;
    if (work.transaction())
        return true;
    error = ErrorText(work.lastError());
    return false;
}

bool Commit(const QSqlDatabase &db, QString &error)
{
    QSqlDatabase work = db;
    if (work.commit())
        return true;
    error = ErrorText(work.lastError());
    work.rollback();
    return false;
}

// A procedure or trigger that makes the contacts' search keys (or hands them on): when its
// body changes, the keys it made before are not what it makes now.
bool MakesSeekKeys(const ScriptObject &o)
{
    return (o.kind == ObjectKind::Procedure || o.kind == ObjectKind::Trigger)
        && (o.name.startsWith(QLatin1String("ADDRSEEK")) || o.sql.contains(QLatin1String("ADDRSEEK")));
}

// Whether an earlier upgrade replaced a key-making body and its keys are still to be written
// again (it was stopped or cut off before the last slice).
bool SeekKeysStale(const QSqlDatabase &db, QString &error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSION WHERE ID = ?"))) {
        error = ErrorText(q.lastError());
        return false;
    }
    q.addBindValue(kStaleKeysRow);
    if (!q.exec() || !q.next()) {
        error = ErrorText(q.lastError());
        return false;
    }
    return q.value(0).toInt() > 0;
}

bool MarkSeekKeysStale(const QSqlDatabase &db, QString &error)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE OR INSERT INTO SCHEMAVERSION (ID, VERSION) VALUES (?, 1) MATCHING (ID)"))) {
        error = ErrorText(q.lastError());
        return false;
    }
    q.addBindValue(kStaleKeysRow);
    if (!q.exec()) {
        error = ErrorText(q.lastError());
        return false;
    }
    return true;
}

// Writes the search keys of every contact already in the table, in slices, telling how far
// it is. One transaction: another program's contacts written meanwhile get their keys from
// the triggers, and none twice. The mark of stale keys goes with it; a stop leaves the mark,
// so the next connect writes them all again.
bool FillSeekKeys(const QSqlDatabase &db, const UpgradeProgressFn &onProgress, const UpgradeStopFn &stopAsked,
                  bool &stopped, QString &error)
{
    if (!Begin(db, error) || !Run(db, QStringLiteral("DELETE FROM ADDRSEEK"), error))
        return false;
    QSqlQuery count(db);
    count.setForwardOnly(true);
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM ADDR")) || !count.next()) {
        error = ErrorText(count.lastError());
        return false;
    }
    const qint64 total = count.value(0).toLongLong();
    count.finish();
    qint64 done = 0;
    if (onProgress)
        onProgress({StageSeekKeys(), done, total});
    QString from = QStringLiteral(""); // empty, not NULL: every key is at least that
    bool fromDone = false;
    QSqlQuery slice(db);
    slice.setForwardOnly(true);
    if (!slice.prepare(QStringLiteral("SELECT LASTOID, DONE FROM %1(?, ?, ?)").arg(QLatin1String(kSeekFillProcedure)))) {
        error = ErrorText(slice.lastError());
        return false;
    }
    for (;;) {
        slice.addBindValue(from);
        slice.addBindValue(fromDone ? QStringLiteral("T") : QStringLiteral("F"));
        slice.addBindValue(kSeekSliceContacts);
        if (!slice.exec() || !slice.next()) {
            error = ErrorText(slice.lastError());
            // A quit cuts the connection under a running slice: the slices' one transaction
            // goes with it, which is a stop, not a failure to report.
            stopped = stopAsked && stopAsked();
            return false;
        }
        const int n = slice.value(1).toInt();
        from = slice.value(0).toString();
        slice.finish();
        fromDone = true;
        if (n <= 0)
            break;
        done += n;
        if (onProgress)
            onProgress({StageSeekKeys(), std::min(done, std::max(done, total)), std::max(done, total)});
        if (stopAsked && stopAsked()) {
            // The keys written so far go with their transaction; the version still says they
            // are missing, so the next connect writes them all.
            QSqlDatabase(db).rollback();
            stopped = true;
            return false;
        }
    }
    QSqlQuery unmark(db);
    if (!unmark.prepare(QStringLiteral("DELETE FROM SCHEMAVERSION WHERE ID = ?"))) {
        error = ErrorText(unmark.lastError());
        return false;
    }
    unmark.addBindValue(kStaleKeysRow);
    if (!unmark.exec()) {
        error = ErrorText(unmark.lastError());
        return false;
    }
    return Commit(db, error);
}

bool SameRoutine(const ScriptObject &o, const Catalogue &catalogue)
{
    const QString form = RoutineForm(o.kind, o.sql);
    const QHash<QString, QString> &have = o.kind == ObjectKind::Procedure ? catalogue.procedureForms : catalogue.triggerForms;
    return !form.isEmpty() && have.value(o.name) == form;
}

QString CreateOrAlter(const QString &sql)
{
    static const QRegularExpression create = Pattern("^CREATE\\s+(?!OR\\s+ALTER\\b)");
    QString out = sql;
    return out.replace(create, QStringLiteral("CREATE OR ALTER "));
}

UpgradeResult RunUpgrade(const QSqlDatabase &work, const QSqlDatabase &lock, const QList<ScriptObject> &objects,
                         int target, const UpgradeProgressFn &onProgress, const UpgradeStopFn &stopAsked)
{
    UpgradeResult result;
    const int before = ReadSchemaVersion(work);
    result.fromVersion = before;
    result.version = before;
    if (before == target)
        return result;
    if (before > target) {
        result.kind = UpgradeResult::Newer;
        return result;
    }
    auto fail = [&](const QString &stage, const QString &error) {
        result.kind = UpgradeResult::Failed;
        result.failedStep = stage;
        result.databaseText = error;
        result.version = std::max(0, ReadSchemaVersion(work));
        return result;
    };
    QString error;
    if (before < 0)
        return fail(StageVersionRecord(), ErrorText(work.lastError()));
    const auto versionTable = std::find_if(objects.cbegin(), objects.cend(), [](const ScriptObject &o) {
        return o.kind == ObjectKind::Table && o.name == QLatin1String("SCHEMAVERSION");
    });
    if (versionTable == objects.cend())
        return fail(StageVersionRecord(), QStringLiteral("the schema has no SCHEMAVERSION table"));
    if (!EnsureVersionRecord(work, versionTable->sql, error))
        return fail(StageVersionRecord(), error);
    if (!TakeLock(lock, error))
        return fail(StageVersionRecord(), error);
    // Another program may have done the work while this one waited for the lock.
    const int version = ReadSchemaVersion(work);
    if (version >= target) {
        ReleaseLock(lock);
        result.kind = version > target ? UpgradeResult::Newer : UpgradeResult::UpToDate;
        result.version = version;
        return result;
    }
    auto failLocked = [&](const QString &stage, const QString &error) {
        ReleaseLock(lock);
        return fail(stage, error);
    };

    Catalogue catalogue;
    if (!ReadCatalogue(work, catalogue, error))
        return failLocked(StageVersionRecord(), error);

    // The structure, in one transaction: what fails here leaves nothing behind.
    if (onProgress)
        onProgress({StageStructure()});
    Changes changes;
    bool seekKeysMissing = false;
    bool seekKeysChanged = false;
    if (!Begin(work, error))
        return failLocked(StageStructure(), error);
    auto failStructure = [&](const QString &name, const QString &error) {
        QSqlDatabase db = work;
        db.rollback();
        return failLocked(StageStructure() + QStringLiteral(": ") + name, error);
    };
    for (const char *name : kObsoleteIndexes) {
        if (catalogue.indexes.contains(QLatin1String(name)) &&
            !Run(work, QStringLiteral("DROP INDEX %1").arg(QLatin1String(name)), error))
            return failStructure(QLatin1String(name), error);
    }
    for (const ScriptObject &o : objects) {
        const bool has = catalogue.Has(o.kind, o.name);
        if (!has && (o.name.startsWith(QLatin1String("ADDRSEEK")) || o.table == QLatin1String("ADDRSEEK") ||
                     (o.kind == ObjectKind::Trigger && o.sql.contains(QLatin1String("ADDRSEEK")))))
            seekKeysMissing = true;
        if (o.kind == ObjectKind::Index) {
            if (!has)
                changes.indexes << &o;
            continue;
        }
        if (has) {
            if (o.kind == ObjectKind::Table && !CompleteTable(work, o, catalogue, changes, error))
                return failStructure(o.name, error);
            // A procedure or trigger the script has changed since the database got it takes the
            // script's form: a body that differs never reaches a database by its name alone.
            if ((o.kind == ObjectKind::Procedure || o.kind == ObjectKind::Trigger) && !SameRoutine(o, catalogue)) {
                if (!Run(work, CreateOrAlter(o.sql), error))
                    return failStructure(o.name, error);
                seekKeysChanged = seekKeysChanged || MakesSeekKeys(o);
            }
            continue;
        }
        if (!Run(work, o.sql, error))
            return failStructure(o.name, error);
        changes.created << std::pair{o.kind, o.name};
    }
    // Keys made by a body just replaced are marked with the new body, so that a stop before
    // they are all written again leaves the next connect the work to do.
    const bool fillingAll = seekKeysMissing && version < 1;
    if (seekKeysChanged && !fillingAll && !MarkSeekKeysStale(work, error))
        return failStructure(StageSeekKeys(), error);
    if (!Commit(work, error))
        return failStructure(QString(), error);

    auto failAfter = [&](const QString &stage, const QString &error) {
        Undo(work, changes);
        return failLocked(stage, error);
    };
    // A table made in a transaction can be filled only after its commit: keys of the rows, then
    // the constraints over them.
    if (!changes.keyFills.isEmpty()) {
        if (!Begin(work, error))
            return failAfter(StageStructure(), error);
        for (const auto &[table, column] : std::as_const(changes.keyFills))
            if (!FillKeys(work, table, *column, error))
                return failAfter(StageStructure() + QStringLiteral(": ") + table, error);
        if (!Commit(work, error))
            return failAfter(StageStructure(), error);
    }
    if (!changes.constraints.isEmpty() || !changes.standInDefaults.isEmpty()) {
        if (!Begin(work, error))
            return failAfter(StageStructure(), error);
        for (const auto &[table, column] : std::as_const(changes.standInDefaults))
            if (!Run(work, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP DEFAULT").arg(table, column->name), error))
                return failAfter(StageStructure() + QStringLiteral(": ") + table, error);
        for (const auto &[table, constraint] : std::as_const(changes.constraints)) {
            if (!Run(work, QStringLiteral("ALTER TABLE %1 ADD %2").arg(table, constraint->text), error))
                return failAfter(StageStructure() + QStringLiteral(": ") + table, error);
            if (!constraint->name.isEmpty())
                changes.addedConstraints << std::pair{table, constraint->name};
        }
        if (!Commit(work, error))
            return failAfter(StageStructure(), error);
    }

    // The search keys of the contacts already there, unless the keys were complete and kept
    // by the database before (its version says so, and all their objects were there).
    const bool canFill = std::any_of(objects.cbegin(), objects.cend(), [](const ScriptObject &o) {
        return o.kind == ObjectKind::Procedure && o.name == QLatin1String(kSeekFillProcedure);
    });
    // Stopped between parts, what is committed stays (as after a process cut off there): the
    // version is not raised, so the next connect finds the rest to do.
    auto stop = [&] {
        ReleaseLock(lock);
        result.kind = UpgradeResult::Stopped;
        result.version = std::max(0, ReadSchemaVersion(work));
        return result;
    };
    if (stopAsked && stopAsked())
        return stop();
    bool seekKeysStale = false;
    if (canFill && !fillingAll) {
        QString readError;
        seekKeysStale = SeekKeysStale(work, readError);
        if (!readError.isEmpty())
            return failAfter(StageSeekKeys(), readError);
    }
    if (canFill && (fillingAll || seekKeysStale)) {
        bool stopped = false;
        if (!FillSeekKeys(work, onProgress, stopAsked, stopped, error))
            return stopped ? stop() : failAfter(StageSeekKeys(), error);
    }
    if (stopAsked && stopAsked())
        return stop();

    // The indexes over the full tables, and the version with them.
    if (onProgress && !changes.indexes.isEmpty())
        onProgress({StageIndexes()});
    if (!Begin(work, error))
        return failAfter(StageIndexes(), error);
    for (const ScriptObject *o : std::as_const(changes.indexes)) {
        if (!Run(work, o->sql, error))
            return failAfter(StageIndexes() + QStringLiteral(": ") + o->name, error);
        changes.created << std::pair{o->kind, o->name};
    }
    if (!SetVersion(work, target, error))
        return failAfter(StageIndexes(), error);
    if (!Commit(work, error))
        return failAfter(StageIndexes(), error);
    ReleaseLock(lock);
    result.kind = UpgradeResult::Upgraded;
    result.version = target;
    return result;
}

const QList<ScriptObject> &SchemaObjects()
{
    static const QList<ScriptObject> objects = ParseScript(SchemaScript());
    return objects;
}

} // namespace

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
    if (!ExecBound(q, QStringLiteral("SELECT VERSION FROM SCHEMAVERSION WHERE ID = ?"), {kVersionRow}))
        return -1;
    return q.next() ? q.value(0).toInt() : 0;
}

bool ContactSeekKeysReady(const QSqlDatabase &db)
{
    return ReadSchemaVersion(db) >= 1;
}

UpgradeResult UpgradeDatabase(const QSqlDatabase &work, const QSqlDatabase &lock, const UpgradeProgressFn &onProgress,
                              const UpgradeStopFn &stopAsked)
{
    return RunUpgrade(work, lock, SchemaObjects(), kSchemaVersion, onProgress, stopAsked);
}

UpgradeResult UpgradeDatabaseToScript(const QSqlDatabase &work, const QSqlDatabase &lock, const QByteArray &script,
                                      int version, const UpgradeProgressFn &onProgress)
{
    return RunUpgrade(work, lock, ParseScript(script), version, onProgress, {});
}

UpgradeResult UpgradeDatabaseNamed(const QString &databaseName, const FirebirdLogin &login,
                                   const UpgradeProgressFn &onProgress, const UpgradeStopFn &stopAsked)
{
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    const QString workName = QStringLiteral("upgrade-work-") + tag;
    const QString lockName = QStringLiteral("upgrade-lock-") + tag;
    UpgradeResult result;
    QSqlError openError;
    if (!OpenAttachment(workName, databaseName, login, &openError)
        || !OpenAttachment(lockName, databaseName, login, &openError)) {
        if (platform::SocketWatch::QuitWasAsked()) {
            // The program ends: the next start goes on with it.
            result.kind = UpgradeResult::Stopped;
        } else {
            result.kind = UpgradeResult::Failed;
            result.failedStep = StageVersionRecord();
            result.databaseText = ErrorText(openError);
        }
    } else {
        result = UpgradeDatabase(QSqlDatabase::database(workName, false), QSqlDatabase::database(lockName, false),
                                 onProgress, stopAsked);
    }
    EndAttachment(workName);
    EndAttachment(lockName);
    return result;
}

/*
 * Turns a copy of the current database into one shaped like an older version by running a list of
 * SQL statements. User rows are inserted first, then newer tables, columns and rows are removed.
 * Versions starting with "9." get further removals, and "9.2.8" gets still more, including
 * rebuilding tables. The version row is written last. columnNames, userRows and dumpDatabase read
 * a file back as text for before/after comparisons. Every function works through withDatabase,
 * which opens a uniquely named QSQLITE connection and closes and removes it when the work returns.
 */
#include "support/OldDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>
#include <functional>

namespace qsn::test {

namespace {

// Runs work on a private connection to the file.
template <typename F> auto withDatabase(const QString& path, F&& work)
{
    // The counter gives each call its own connection name, so these connections never share a name
    // with the program's default connection or with one another.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("qsn_old_db_%1").arg(++counter);
    // Remover is declared before db, so by C++ destruction order the db handle is gone before
    // removeDatabase runs. The inner scope likewise releases its own handle first, because Qt
    // warns when a connection is removed while a QSqlDatabase copy is still alive.
    struct Remover
    {
        QString name;
        ~Remover()
        {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    } remover{name};
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // The open result is not checked here; makeOldDatabase tests isOpen itself and reports the
    // error.
    db.open();
    return work(db);
}

// The order of this list is the order of the tables in userRows' output.
const QStringList kUserTables = {"dataKDDTable", "ckPersonalInfoTable", "ReceiverList", "DMTable", "UserTable",
                                 "coins",        "configtable"};

} // namespace

bool makeOldDatabase(const QString& path, const QString& version, QString* error)
{
    // The statements run in list order and stop at the first failure. The inserts come before the
    // drops and use only columns that every older version had.
    QStringList sql;
    // The user's own rows, in columns every older version had.
    sql << "INSERT INTO dataKDDTable (收件联系人, 收件地址, 快递单号, 寄件日期, 备注) VALUES "
           "('张三', '上海市浦东新区世纪大道100号', 'SF1001', '2014-03-01 09:30:00', '易碎 O''Neil')"
        << "INSERT INTO dataKDDTable (收件联系人, 收件地址, 快递单号, 寄件日期) VALUES "
           "('李四', '杭州市西湖区文三路1号', 'YT2002', '2014-03-02 10:00:00')"
        << "INSERT INTO ckPersonalInfoTable (全称, 联系人, 手机, 分组) VALUES ('青隼商贸', '王五', '13800000000', "
           "'客户')"
        << "INSERT INTO ReceiverList (联系人, 地址, 备注, 批打分组) VALUES ('赵六', '北京市朝阳区1号', '周末送', "
           "'第一批')"
        << "INSERT INTO DMTable (DMName, DMValue) VALUES ('物品内容', '衣服')"
        << "INSERT INTO configtable (cname, cvalue) VALUES ('我的选项', '保留')"
        << "UPDATE MatchColumn SET SourceName = '我的列,联系人' WHERE ItemName = '联系人'";
    // What the history index and today's features keep (none of it is in an older file).
    sql << "DROP TABLE IF EXISTS PrinterOffset"
        << "DROP TABLE IF EXISTS WaybillNoRange"
        << "DELETE FROM CKControl WHERE CheckTypeID = 1460" // the electronic waybill sample came later
        << "DELETE FROM CKTypeTable WHERE CheckTypeID = 1460"
        << "DROP TABLE IF EXISTS BatchPrintJournal"
        << "DROP TABLE IF EXISTS BatchPrintRun"
        << "DROP INDEX IF EXISTS dataKDDTable_date"
        << "ALTER TABLE dataKDDTable DROP COLUMN 对方已签收"
        << "ALTER TABLE ckPersonalInfoTable DROP COLUMN 识别号";
    // Matches both "9.3.5" and "9.2.8", but not "10.0.16" or "10.0.1".
    const bool before10 = version.startsWith(QLatin1String("9."));
    if (before10) {
        sql << "ALTER TABLE ckPersonalInfoTable DROP COLUMN 客户编码"
            << "ALTER TABLE DMTable2 DROP COLUMN 三级代码"
            << "ALTER TABLE DMTable DROP COLUMN CheckTypeId"
            << "ALTER TABLE CKControl DROP COLUMN Align"
            << "ALTER TABLE dataKDDTable DROP COLUMN 大头笔"
            << "ALTER TABLE ReceiverList DROP COLUMN 快递单号"
            << "ALTER TABLE ReceiverList DROP COLUMN 大头笔"
            << "DELETE FROM NameDict WHERE CtlName = 'ZDSJRAREA'"
            << "DELETE FROM MatchColumn WHERE ItemName = '大头笔'"
            << "UPDATE CKControl SET CtlName = 'zdDef3', CtlFontSize = 20 WHERE CheckTypeID = 1402 AND "
               "CtlName = 'ZDPJBH'"
            << "UPDATE CKTypeTable SET IniFile = CheckTypeID || '.ini'"
            << "UPDATE NameDict SET CtlData = NULL "
               "WHERE CtlName LIKE 'DEFCHECK%'";
    }
    // An exact match, so these steps come on top of the "9." ones for this version only.
    if (version == QLatin1String("9.2.8")) {
        for (const char* c :
             {"ctlLH", "CtlH", "CtlW", "NeedShow", "NeedPrint", "SrcX", "SrcY", "SrcW", "SrcH", "CtlType", "InitValue"})
            sql << QStringLiteral("ALTER TABLE CKControl DROP COLUMN %1").arg(QString::fromUtf8(c));
        sql << "ALTER TABLE NameDict DROP COLUMN CtlData"
            << "ALTER TABLE NameDict DROP COLUMN CtlType";
        for (const char* c : {"IniFile", "IsCommon", "PWidth", "PHeight", "TypeFirstName"})
            sql << QStringLiteral("ALTER TABLE CKTypeTable DROP COLUMN %1").arg(QString::fromUtf8(c));
        for (const char* c : {"体积", "手续费", "保价金额", "保价费", "运费", "加急费", "包装费", "送货费", "其他费",
                              "金额大写1", "自定义3", "自定义4", "自定义5", "代收金额"})
            sql << QStringLiteral("ALTER TABLE ReceiverList DROP COLUMN %1").arg(QString::fromUtf8(c));
        for (const char* c : {"体积", "手续费", "保价金额", "保价费", "运费", "加急费", "包装费", "送货费", "其他费",
                              "金额大写1", "自定义1", "自定义2", "自定义3", "自定义4", "自定义5", "代收金额"})
            sql << QStringLiteral("ALTER TABLE dataKDDTable DROP COLUMN %1").arg(QString::fromUtf8(c));
        // The item table of those days had no identifier.
        sql << "CREATE TABLE CKControl_old AS SELECT CheckTypeID, CtlName, CtlCName, CtlX, CtlY, CtlFontName, "
               "ctlFontColor, CtlFontSize, BreakFontSize, Bold, Italic, UnderLine, FitParam, BreakNum, ShowOrd "
               "FROM CKControl ORDER BY ID"
            << "DROP TABLE CKControl"
            << "ALTER TABLE CKControl_old RENAME TO CKControl"
            << "CREATE INDEX CKControl_type ON CKControl (CheckTypeID)";
        // Every existing type gets the enabled value, and two extra types are added, one of them
        // disabled.
        sql << "ALTER TABLE CKTypeTable ADD COLUMN visiable TEXT"
            << "UPDATE CKTypeTable SET visiable = '启用'"
            << "INSERT INTO CKTypeTable (CheckTypeID, TypeName, TypeDescribe, IsDefault, visiable) VALUES "
               "(1500, '顺丰速运（标准）', '标准', '0', '启用'), (1501, '申通快递（旧）', '旧', '0', '停用')";
        // Only rows with an even Id are lower-cased: Id 4 changes and Id 5 does not, which leaves
        // a mix of upper- and lower-case codes.
        sql << "DELETE FROM NameDict WHERE upper(CtlName) IN ('ZDJFKHBM', 'ZDTIJI', 'ZDDAISJE', 'ZDSHOUXUFEE', "
               "'ZDBJJE', 'ZDBJFEE', 'ZDYUNFEE', 'ZDJIAJIFEE', 'ZDBAOZFEE', 'ZDSONGHFEE', 'ZDQITAFEE', 'ZDJEDX1', "
               "'ZDDEF3', 'ZDDEF4', 'ZDDEF5') OR CtlName LIKE 'DEFCHECK%'"
            << "UPDATE NameDict SET CtlName = lower(CtlName) WHERE Id % 2 = 0"
            << "DROP TABLE MatchColumn";
    }
    sql << QStringLiteral("UPDATE configtable SET cvalue = '%1' WHERE cname = 'version'").arg(version);

    // On failure, error (when not null) gets either the open error, or the failing statement
    // followed by the database's message, and the result is false.
    return withDatabase(path, [&](QSqlDatabase& db) {
        if (!db.isOpen()) {
            if (error)
                *error = db.lastError().text();
            return false;
        }
        for (const QString& statement : std::as_const(sql)) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                if (error)
                    *error = statement + QStringLiteral(": ") + q.lastError().text();
                return false;
            }
        }
        return true;
    });
}

QStringList columnNames(const QString& path, const QString& table)
{
    return withDatabase(path, [&](QSqlDatabase& db) {
        QStringList out;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(:t) ORDER BY cid"));
        q.bindValue(QStringLiteral(":t"), table);
        if (q.exec()) {
            while (q.next())
                out << q.value(0).toString();
        }
        return out;
    });
}

namespace {

// Produces "name=value|…". A NULL becomes "<null>" so it differs from an empty string, e.g.
// "cname=a|cvalue=<null>".
QString rowText(const QSqlQuery& q)
{
    QStringList cells;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        cells << r.fieldName(i) + QLatin1Char('=') +
                     (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
    return cells.join(QLatin1Char('|'));
}

} // namespace

// The columns come from columnsOf, so an old file and its upgraded copy are read over the same
// column set. A query that fails, such as one on a table that is missing from path, adds a single
// "table: error" line instead of rows.
QStringList userRows(const QString& path, const QString& columnsOf)
{
    QStringList out;
    for (const QString& table : kUserTables) {
        const QStringList columns = columnNames(columnsOf, table);
        withDatabase(path, [&](QSqlDatabase& db) {
            QStringList quoted;
            for (const QString& c : columns)
                quoted << QLatin1Char('"') + c + QLatin1Char('"');
            QString sql = QStringLiteral("SELECT %1 FROM \"%2\"").arg(quoted.join(QLatin1Char(',')), table);
            // The version row and the spreadsheet option are left out of the comparison.
            if (table == QLatin1String("configtable"))
                sql += QStringLiteral(" WHERE cname NOT IN ('version', 'MS EXCEL FIRST')");
            // Ordering by rowid keeps the insertion order, so the lines come out in a stable
            // order.
            sql += QStringLiteral(" ORDER BY rowid");
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                out << table + QStringLiteral(": ") + q.lastError().text();
                // withDatabase needs a return value; this 0 is discarded.
                return 0;
            }
            while (q.next())
                out << table + QLatin1Char(':') + rowText(q);
            return 0;
        });
    }
    return out;
}

// Produces schema lines "type name:sql" first, then "table:row" lines for every table except those
// whose names start with "kdd_" or "sqlite_".
QString dumpDatabase(const QString& path)
{
    return withDatabase(path, [&](QSqlDatabase& db) {
        QStringList out;
        QStringList tables;
        QSqlQuery schema(db);
        // Sorting by type and name makes the output independent of the order in which the objects
        // were created.
        schema.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
        while (schema.next()) {
            out << schema.value(0).toString() + QLatin1Char(' ') + schema.value(1).toString() + QLatin1Char(':') +
                       schema.value(2).toString();
            const QString name = schema.value(1).toString();
            if (schema.value(0).toString() == QLatin1String("table") && !name.startsWith(QLatin1String("kdd_")) &&
                !name.startsWith(QLatin1String("sqlite_")))
                tables << name;
        }
        for (const QString& t : std::as_const(tables)) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
            while (q.next())
                out << t + QLatin1Char(':') + rowText(q);
        }
        return out.join(QLatin1Char('\n'));
    });
}

} // namespace qsn::test

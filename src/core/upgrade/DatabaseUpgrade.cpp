/*
 * Brings a database from the version stored in it up to the program's version. run() reads
 * storedVersion(), stops at versions that refusal() rejects, and gets from plan() the steps of the
 * ladder that apply: a step applies when the current version is in its from list, and it moves the
 * version to its target. runStep() runs each step and its version write in one transaction,
 * counting statements through checkpoint() so a fault hook can stop the step. KeepAlive lets the
 * caller respond during long statements. Step D compares the database with the shipped schema held
 * in SchemaReference and adds missing tables, columns and indexes; backupDatabase() keeps dated
 * copies of the database file.
 */
#include "core/upgrade/DatabaseUpgrade.h"

#include "core/common/AppRoot.h"
#include "core/common/Clock.h"
#include "core/common/TextUtil.h"
#include "core/model/BillCategory.h"
#include "core/model/FieldCatalogue.h"
#include "core/model/BillType.h"
#include "core/sheets/MatchRules.h"
#include "core/storage/ConfigStore.h"
#include "core/storage/Database.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/SearchIndex.h"
#include "core/storage/TableUpkeep.h"
#include "upgrade/ShippedSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace qsn {

namespace {

// Step names, as stored in UpgradeReport's steps and failedStep and as matched in plan() and
// run().
const QString kStepA = QStringLiteral("A");
const QString kStepB = QStringLiteral("B");
const QString kStepC = QStringLiteral("C");
const QString kStepD = QStringLiteral("D");

const QStringList& refusedList()
{
    // Versions are compared as exact text after trimming: "9.2" is refused, "9.20" is not.
    static const QStringList list = {QStringLiteral("9.2"), QStringLiteral("9.25"), QStringLiteral("9.2.5")};
    return list;
}

struct StepInfo
{
    QString name;
    // Exact version texts this step accepts, with several spellings of one release listed
    // separately.
    QStringList from;
    QString target;
    int progress; // the share of the progress bar
};

// plan() visits these in order and chains them: from 9.3, A leads to 9.3.5, which B accepts; B
// leads to 10.0.1, which C accepts; C leads to 10.0.2, which D accepts, so all four run. From
// 10.0.5 only D runs.
const QList<StepInfo>& ladder()
{
    // A later program version adds its own step at the end, with every earlier target in its "from" list.
    static const QList<StepInfo> steps = {
        {kStepA,
         {"9.2.7", "9.27", "9.28", "9.2.8", "9.29", "9.2.9", "9.3", "9.3.0", "9.3.1"},
         QStringLiteral("9.3.5"),
         150},
        {kStepB, {"9.3.2", "9.3.3", "9.3.5"}, QStringLiteral("10.0.1"), 60},
        {kStepC, {"10.0.1"}, QStringLiteral("10.0.2"), 5},
        {kStepD,
         {"10.0.1", "10.0.2", "10.0.3", "10.0.4", "10.0.5", "10.0.6", "10.0.7", "10.0.8", "10.0.9", "10.0.10",
          "10.0.12", "10.0.15", "10.0.16"},
         QStringLiteral("10.0.17"),
         40},
    };
    return steps;
}

// The shipped schema in a private in-memory database: what today's program expects of every table.
class SchemaReference final
{
public:
    struct Column
    {
        QString name;
        QString type;
        QVariant defaultValue;
        bool notNull = false;
        bool primaryKey = false;
    };

    // Each reference gets its own connection name from the counter, so several can exist at once;
    // a failure to open the database or to run a statement is kept in m_error and leaves the
    // schema incomplete.
    SchemaReference()
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("qsn_schema_reference_%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            m_error = db.lastError().text();
            return;
        }
        // Comments may hold semicolons: drop them before the text is cut into statements.
        QStringList lines;
        // Only lines that start with -- after trimming are dropped; a comment that follows code on
        // the same line stays.
        for (const QString& line : QString::fromUtf8(shippedSchemaSql).split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        }
        // Statements are split at every semicolon; empty pieces, such as the one after the last
        // semicolon, are skipped.
        for (const QString& statement : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
            if (statement.trimmed().isEmpty())
                continue;
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                m_error = q.lastError().text();
                return;
            }
        }
    }
    ~SchemaReference()
    {
        {
            // The handle lives in an inner scope so that it is released before removeDatabase
            // drops the connection.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    SchemaReference(const SchemaReference&) = delete;
    SchemaReference& operator=(const SchemaReference&) = delete;

    const QString& error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // (name, CREATE statement) of every table or index, in the order the schema makes them.
    QList<std::pair<QString, QString>> objects(const QString& type) const
    {
        QList<std::pair<QString, QString>> out;
        // rowid order of sqlite_master is creation order. Names starting with sqlite belong to
        // SQLite itself and are left out, and so are objects without SQL text.
        auto q = runSql(db(),
                        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = :t AND sql IS NOT NULL "
                                       "AND name NOT LIKE 'sqlite%' ORDER BY rowid"),
                        {{QStringLiteral(":t"), type}});
        if (q) {
            while (q.value().next())
                out.append({q.value().value(0).toString(), q.value().value(1).toString()});
        }
        return out;
    }

    QList<Column> columns(const QString& table) const { return columnsOf(db(), table); }

    std::optional<Column> column(const QString& table, const QString& name) const
    {
        for (const Column& c : columns(table)) {
            // Names are compared without letter case, as SQLite does for column names.
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        }
        return std::nullopt;
    }

    static QList<Column> columnsOf(const QSqlDatabase& db, const QString& table)
    {
        QList<Column> out;
        auto q = runSql(db,
                        QStringLiteral("SELECT name, type, dflt_value, \"notnull\", pk FROM pragma_table_info(:t) "
                                       "ORDER BY cid"),
                        {{QStringLiteral(":t"), table}});
        if (!q)
            return out;
        while (q.value().next()) {
            const QSqlQuery& r = q.value();
            out.append({r.value(0).toString(), r.value(1).toString(), defaultOf(r.value(2)), r.value(3).toInt() != 0,
                        r.value(4).toInt() != 0});
        }
        return out;
    }

private:
    // A default as the schema spells it ("0", "'pending'") as a value.
    static QVariant defaultOf(const QVariant& spelled)
    {
        // A column with no default gives an invalid QVariant, which catchUpWithSchema and
        // addAutoNumberId read as no default at all.
        if (spelled.isNull())
            return {};
        QString text = spelled.toString().trimmed();
        // Traced: 'it''s' becomes the string it's, 0 the integer 0, 1.5 the double 1.5, and
        // CURRENT_TIMESTAMP stays the text CURRENT_TIMESTAMP.
        if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
            text = text.mid(1, text.size() - 2);
            text.replace(QStringLiteral("''"), QStringLiteral("'"));
            return text;
        }
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return n;
        const double d = text.toDouble(&ok);
        if (ok)
            return d;
        return text;
    }

    QString m_name;
    QString m_error;
};

// The type word and width the column helper understands for a declared type of the schema.
std::pair<QString, QString> typeWordOf(const QString& declared)
{
    // VARCHAR(50) gives (varchar, 50), TEXT gives memo, INTEGER gives int; any other type, such as
    // REAL, is passed on in lower case with no width.
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString t = declared.trimmed();
    if (const auto m = varchar.match(t); m.hasMatch())
        return {QStringLiteral("varchar"), m.captured(1)};
    if (t.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("memo"), QString()};
    if (t.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("int"), QString()};
    return {t.toLower(), QString()};
}

// The default today's schema gives a column (read once).
QVariant shippedDefault(const QString& table, const QString& column)
{
    // Built on the first call from a SchemaReference made only for it, keyed by lower-case
    // table.column; later calls only look up, and a column the schema lacks gives an invalid
    // value.
    static const QHash<QString, QVariant> defaults = [] {
        QHash<QString, QVariant> out;
        const SchemaReference reference;
        for (const auto& t : reference.objects(QStringLiteral("table"))) {
            for (const SchemaReference::Column& c : reference.columns(t.first))
                out.insert((t.first + QLatin1Char('.') + c.name).toLower(), c.defaultValue);
        }
        return out;
    }();
    return defaults.value((table + QLatin1Char('.') + column).toLower());
}

// Calls keepAlive while SQLite works on a statement of the connection, for as long as the object lives.
class KeepAlive final
{
public:
    KeepAlive(const QSqlDatabase& db, const std::function<void()>& keepAlive) : m_keepAlive(keepAlive)
    {
        if (!m_keepAlive)
            return;
        // Only a handle whose type name is sqlite3* is used; with another driver, or with no
        // callback, no handler is installed and the object does nothing.
        const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            m_handle = *static_cast<sqlite3* const*>(v.constData());
        if (!m_handle)
            return;
        m_clock.start();
        // SQLite calls tick roughly every 20000 virtual machine instructions of any statement on
        // this connection, until the destructor removes the handler.
        sqlite3_progress_handler(m_handle, 20000, &KeepAlive::tick, this);
    }
    ~KeepAlive()
    {
        if (m_handle)
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    static int tick(void* self)
    {
        auto* k = static_cast<KeepAlive*>(self);
        // However often tick is called, the callback runs at most once per 50 ms of elapsed time.
        if (k->m_clock.elapsed() >= 50) {
            k->m_keepAlive();
            k->m_clock.restart();
        }
        return 0; // never interrupts the statement
    }

    std::function<void()> m_keepAlive;
    sqlite3* m_handle = nullptr;
    QElapsedTimer m_clock;
};

} // namespace

bool UpgradeReport::current() const
{
    // An empty to never counts as current.
    return !to.isEmpty() && to == DatabaseUpgrade::programVersion();
}

DatabaseUpgrade::DatabaseUpgrade(QString connectionName) : m_connection(std::move(connectionName)) {}

QSqlDatabase DatabaseUpgrade::db() const
{
    return Database::connection(m_connection);
}

QString DatabaseUpgrade::programVersion()
{
    return getVersionText(3);
}

bool DatabaseUpgrade::isRefused(const QString& version)
{
    return refusedList().contains(version.trimmed());
}

QString DatabaseUpgrade::refusedMessage()
{
    return QStringLiteral("软件版本太老，不支持自动升级，请正版用户联系青隼客服索取升级包升级~");
}

int DatabaseUpgrade::compareVersions(const QString& a, const QString& b)
{
    // Each dotted part is compared as a number; a missing part, and a part that is not a number,
    // read as 0. So 10.0.2 is below 10.0.10, and 9.3 equals 9.3.0.
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? pa.at(i).toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb.at(i).toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString DatabaseUpgrade::refusal(const QString& version)
{
    const QString v = version.trimmed();
    // The checks run in this order: an empty version is reported before the refused list is
    // consulted, and a version equal to the program's is accepted before any other test.
    if (v.isEmpty())
        return QStringLiteral("青隼软件之前版本号无法识别，请确保软件运行路径是正确的，如无法解决请及时联系青隼客服咨询~");
    if (isRefused(v))
        return refusedMessage();
    if (v == programVersion())
        return {};
    static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+)*$"));
    // Only plain dotted numbers are compared; a version above the program's is refused, so this
    // program never writes to a database of a newer one.
    if (dotted.match(v).hasMatch() && compareVersions(v, programVersion()) > 0)
        return QStringLiteral("此数据库来自较新版本的程序（V%1），本程序是V%2，不能使用它，以免损坏数据。"
                              "数据库没有做任何改动：请安装V%1或更新版本的程序后再打开。")
            .arg(v, programVersion());
    // Anything else that no step accepts, including a lower version missing from every from list,
    // is refused as unknown.
    if (plan(v).isEmpty())
        return QStringLiteral("数据库的版本号（%1）无法识别，不能自动升级，数据库没有做任何改动。"
                              "请确认数据文件来自青隼快递打印，如无法解决请及时联系青隼客服咨询~")
            .arg(v);
    return {};
}

QString DatabaseUpgrade::stepFailureNotice(const UpgradeReport& report)
{
    // Only steps A and B have a notice; report.to is then the last version that was reached.
    if (report.failedStep == kStepA)
        return report.to + QStringLiteral("升级到V9.3.5失败!");
    if (report.failedStep == kStepB)
        return report.to + QStringLiteral("升级到V10.0.1失败!!");
    return {};
}

QStringList DatabaseUpgrade::plan(const QString& from)
{
    QStringList steps;
    QString v = from.trimmed();
    // An empty, refused or current version gets no steps.
    if (v.isEmpty() || isRefused(v) || v == programVersion())
        return steps;
    for (const StepInfo& step : ladder()) {
        // Matching is on exact text; v moves to the step's target so that a later step can accept
        // it, and steps whose from list lacks v are passed over.
        if (step.from.contains(v)) {
            steps << step.name;
            v = step.target;
        }
    }
    return steps;
}

QString DatabaseUpgrade::storedVersion() const
{
    // The version stored in the database wins; the settings file is read only when the database
    // holds none.
    const QString stored = ConfigStore(m_connection, m_connection).getConfigByname(ConfigKey::version);
    if (!stored.isEmpty())
        return stored;
    return ProgramSettings().getINIConfigByname(ConfigKey::version).trimmed();
}

Result<QString> DatabaseUpgrade::backupDatabase(const QString& version)
{
    const QString source = AppRoot::databaseFile();
    if (!QFileInfo::exists(source))
        return Result<QString>::failure(QStringLiteral("数据库文件不存在：%1").arg(source));
    QString tag = version.trimmed();
    // Every character other than letters, digits and dots becomes an underscore, so 10.0 beta
    // gives the tag 10.0_beta; an empty version gives unknown.
    tag.replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z.]")), QStringLiteral("_"));
    if (tag.isEmpty())
        tag = QStringLiteral("unknown");
    // Backups go to data/backup under the application folder, which is made if missing.
    const QString folder = AppRoot::file(QStringLiteral("data/backup"));
    if (!QDir().mkpath(folder))
        return Result<QString>::failure(QStringLiteral("无法创建备份文件夹：%1").arg(folder));
    const QString date = Clock::instance().now().date().toString(QStringLiteral("yyyyMMdd"));
    // Copies are named epdata-<version>-<date>.ini, then -2, -3 … on the same day; the order of a version's copies
    // is that of their date and number.
    const QString prefix = QStringLiteral("epdata-%1-").arg(tag);
    static const QRegularExpression suffix(QStringLiteral("^(\\d{8})(?:-(\\d+))?\\.ini$"));
    // Ranks a copy by date and number: date D with no number ranks D*100000+1 and D-2 ranks
    // D*100000+2; names outside the pattern rank -1.
    auto order = [&](const QString& fileName) -> qlonglong {
        const auto m = suffix.match(QStringView(fileName).mid(prefix.size()));
        if (!fileName.startsWith(prefix) || !m.hasMatch())
            return -1;
        return m.captured(1).toLongLong() * 100000 + (m.hasCaptured(2) ? m.captured(2).toLongLong() : 1);
    };
    const QFileInfoList existing = QDir(folder).entryInfoList({prefix + QStringLiteral("*.ini")}, QDir::Files);
    qlonglong last = 0;
    // Finds the highest number among today's copies: with none the plain name is used, with the
    // plain copy alone -2, and with copies up to -2 the new one is -3.
    for (const QFileInfo& f : existing) {
        if (f.fileName().startsWith(prefix + date))
            last = qMax(last, order(f.fileName()) % 100000);
    }
    const QString base = QStringLiteral("%1/%2%3").arg(folder, prefix, date);
    QString target = last == 0 ? base + QStringLiteral(".ini") : base + QStringLiteral("-%1.ini").arg(last + 1);
    QFile in(source);
    // QFile::copy does not overwrite, so a name already taken makes the backup fail rather than
    // replace a copy.
    if (!in.copy(target))
        return Result<QString>::failure(QStringLiteral("数据库备份失败：%1").arg(in.errorString()));
    // Only the newest three copies of this version stay.
    QList<std::pair<qlonglong, QString>> copies;
    for (const QFileInfo& f : QDir(folder).entryInfoList({prefix + QStringLiteral("*.ini")}, QDir::Files)) {
        if (const qlonglong k = order(f.fileName()); k >= 0)
            copies.append({k, f.absoluteFilePath()});
    }
    // Sorted newest first by rank; every copy after the third is deleted, and a removal that fails
    // is left as it is.
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = 3; i < copies.size(); ++i)
        QFile::remove(copies.at(i).second);
    return QDir::cleanPath(target);
}

void DatabaseUpgrade::grow(int n, const QString& text)
{
    // Progress units reach the caller only when a grow callback is set.
    if (m_progress.grow)
        m_progress.grow(n, text);
}

Status DatabaseUpgrade::checkpoint()
{
    // Counts the statements of the current step; runStep sets the count back to 0 at the start of
    // each step.
    ++m_statement;
    // When a fault hook is set, its status for this step name and count decides whether the step
    // goes on; a failure here rolls the step back like any SQL error.
    if (m_faultHook)
        return m_faultHook(m_currentStep, m_statement);
    return {};
}

Status DatabaseUpgrade::addColumn(const QString& table, const QString& column, const QString& typeWord,
                                  const QString& width)
{
    // An existing column is left alone, so running a step again adds nothing and counts no
    // checkpoint.
    if (TableUpkeep::existsColumn(table, column, db()))
        return {};
    // Rows already there get the value today's schema gives new rows (NeedPrint 1, offsets 0 …).
    const QVariant defaultValue = shippedDefault(table, column);
    const Status s = TableUpkeep::addColumn(table, column, db(), width, typeWord, defaultValue);
    if (!s)
        return Status::failure(QStringLiteral("%1.%2: %3").arg(table, column, s.error()));
    // Only a column that was actually added counts as a statement.
    return checkpoint();
}

Status DatabaseUpgrade::addColumns(const QString& table, const QStringList& columns, const QString& typeWord,
                                   const QString& width)
{
    for (const QString& column : columns) {
        if (Status s = addColumn(table, column, typeWord, width); !s)
            return s;
    }
    return {};
}

Status DatabaseUpgrade::updateColumnValue(const QString& table, const QString& column, const QString& condition,
                                          const QString& typeWord, const QString& value)
{
    // The table, column and condition come from the steps below, never from outside; the value is bound.
    QVariant bound;
    const QString word = typeWord.trimmed().toLower();
    // The type word decides how the text is bound: number with 0 binds the integer 0, float with
    // 1.5 the double 1.5, a text word the text as given; an unknown word fails before the table is
    // touched.
    if (word == QLatin1String("varchar") || word == QLatin1String("text") || word == QLatin1String("string"))
        bound = value;
    else if (word == QLatin1String("number") || word == QLatin1String("integer"))
        bound = value.toLongLong();
    else if (word == QLatin1String("numeric") || word == QLatin1String("float"))
        bound = value.toDouble();
    else
        return Status::failure(QStringLiteral("类型错误，不支持的类型-") + typeWord);
    // An empty condition updates every row.
    const QString where = condition.trimmed().isEmpty() ? QStringLiteral(" 1=1 ") : condition;
    auto q = runSql(
        db(),
        QStringLiteral("UPDATE %1 SET %2 = :v WHERE %3").arg(quoteIdentifier(table), quoteIdentifier(column), where),
        {{QStringLiteral(":v"), bound}});
    if (!q)
        return Status::failure(table + QStringLiteral("表升级数据失败.") + q.error());
    grow(5, table + QStringLiteral("升级数据"));
    return checkpoint();
}

Status DatabaseUpgrade::addAutoNumberId(const QString& table)
{
    // Older item tables had no identifier; SQLite cannot add an autonumber column to a table, so the table is made
    // again with one in front and every row copied in its old order (the new ids count from 1 in that order).
    const QList<SchemaReference::Column> columns = SchemaReference::columnsOf(db(), table);
    if (columns.isEmpty())
        return Status::failure(QStringLiteral("表不存在：%1").arg(table));
    // The new ID comes first. Every old column follows with its declared type, NOCASE collation
    // for CHAR and TEXT types, and its default spelled again: a text default it's becomes DEFAULT
    // 'it''s', and a number is written bare.
    QStringList defs = {QStringLiteral("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT")};
    QStringList names;
    for (const SchemaReference::Column& c : columns) {
        QString def = quoteIdentifier(c.name) + QLatin1Char(' ') + c.type;
        const QString upper = c.type.toUpper();
        if (upper.contains(QLatin1String("CHAR")) || upper.contains(QLatin1String("TEXT")))
            def += QStringLiteral(" COLLATE NOCASE");
        if (c.defaultValue.isValid()) {
            if (c.defaultValue.typeId() == QMetaType::QString) {
                QString text = c.defaultValue.toString();
                text.replace(QLatin1Char('\''), QStringLiteral("''"));
                def += QStringLiteral(" DEFAULT '") + text + QLatin1Char('\'');
            } else {
                def += QStringLiteral(" DEFAULT ") + c.defaultValue.toString();
            }
        }
        defs << def;
        names << quoteIdentifier(c.name);
    }
    // The index definitions are read before the table is dropped, since dropping it removes them;
    // they are run again after the rename.
    QStringList indexes;
    if (auto q = runSql(db(),
                        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = :t "
                                       "AND sql IS NOT NULL"),
                        {{QStringLiteral(":t"), table}})) {
        while (q.value().next())
            indexes << q.value().value(0).toString();
    } else {
        return Status::failure(q.error());
    }
    // Copy, drop, rename: rows go into qsn_rebuild_<table> in rowid order, so the new ids 1, 2, 3
    // … follow the old row order, and the renamed table takes the old name.
    const QString rebuilt = QStringLiteral("qsn_rebuild_") + table;
    QStringList statements = {
        QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(rebuilt), defs.join(QStringLiteral(", "))),
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
            .arg(quoteIdentifier(rebuilt), names.join(QStringLiteral(", ")), quoteIdentifier(table)),
        QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(table)),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdentifier(rebuilt), quoteIdentifier(table)),
    };
    statements += indexes;
    for (const QString& sql : std::as_const(statements)) {
        auto q = runSql(db(), sql);
        if (!q)
            return Status::failure(q.error());
        // Each statement counts as one checkpoint, so a fault hook can stop the rebuild between
        // any two of them, and the step's transaction is then rolled back.
        if (Status s = checkpoint(); !s)
            return s;
    }
    return {};
}

Status DatabaseUpgrade::writeVersion(const QString& version)
{
    // The version is written through ConfigStore on this connection inside the step's transaction,
    // so it rolls back with the step.
    if (!ConfigStore(m_connection, m_connection).setConfigByname(ConfigKey::version, version))
        return Status::failure(QStringLiteral("改写版本号") + version + QStringLiteral("失败,") +
                               db().lastError().text());
    return checkpoint();
}

bool DatabaseUpgrade::regionSyncNeeded() const
{
    // Fewer than 10 distinct third-level codes among the 省市 rows means the region list needs a
    // sync; a count that fails gives false.
    auto n = scalar(db(), QStringLiteral("SELECT count(DISTINCT 三级代码) FROM DMTable2 WHERE 类型 = :k"),
                    {{QStringLiteral(":k"), QStringLiteral("省市")}});
    return n && n.value().toInt() < 10;
}

// ---- step A: to 9.3.5
Status DatabaseUpgrade::stepA()
{
    // Number and string are the type words passed on to TableUpkeep; a width is given only for
    // string columns.
    const QString number = QStringLiteral("Number");
    const QString string = QStringLiteral("string");
    // Each addition runs only while s is still good, so the first failure ends the step with its
    // error.
    Status s =
        addColumns(QStringLiteral("CKControl"),
                   {"ctlLH", "ctlH", "ctlW", "NeedShow", "NeedPrint", "SrcX", "SrcY", "SrcW", "SrcH"}, number, {});
    if (s)
        s = addColumn(QStringLiteral("CKControl"), QStringLiteral("CtlType"), string, QStringLiteral("30"));
    if (s)
        s = addColumn(QStringLiteral("CKControl"), QStringLiteral("InitValue"), string, QStringLiteral("80"));
    if (s)
        s = addColumn(QStringLiteral("NameDict"), QStringLiteral("CtlData"), string, QStringLiteral("100"));
    if (s)
        s = addColumn(QStringLiteral("NameDict"), QStringLiteral("CtlType"), string, QStringLiteral("20"));
    if (s)
        s = addColumn(QStringLiteral("CKTypeTable"), QStringLiteral("IniFile"), string, QStringLiteral("50"));
    if (s)
        s = addColumn(QStringLiteral("CKTypeTable"), QStringLiteral("IsCommon"), string, QStringLiteral("10"));
    if (s)
        s = addColumns(QStringLiteral("CKTypeTable"), {"PWidth", "PHeight"}, number, {});
    if (s)
        s = addColumn(QStringLiteral("CKTypeTable"), QStringLiteral("TypeFirstName"), string, QStringLiteral("32"));
    if (!s)
        return s;
    grow(10, QStringLiteral("升级表结构..."));

    // Fills TypeFirstName; the callback moves the bar one unit for each type name it reports.
    auto typed = BillType::initTypeFirstNameValue(
        m_connection, [this](const QString& name) { grow(1, QStringLiteral("修正TypeFirstName:") + name); });
    if (!typed)
        return Status::failure(typed.error());
    if (s = checkpoint(); !s)
        return s;

    // The fee columns go into both the receiver list and the history; each table gets its own
    // custom fields besides, and 代收金额 gets width 30.
    const QStringList fees = {"体积",   "手续费", "保价金额", "保价费", "运费",
                              "加急费", "包装费", "送货费",   "其他费", "金额大写1"};
    s = addColumns(QStringLiteral("ReceiverList"), fees + QStringList{"自定义3", "自定义4", "自定义5"}, string,
                   QStringLiteral("50"));
    if (s)
        s = addColumn(QStringLiteral("ReceiverList"), QStringLiteral("代收金额"), string, QStringLiteral("30"));
    if (s)
        s = addColumns(QStringLiteral("dataKDDTable"),
                       fees + QStringList{"自定义1", "自定义2", "自定义3", "自定义4", "自定义5"}, string,
                       QStringLiteral("50"));
    if (s)
        s = addColumn(QStringLiteral("dataKDDTable"), QStringLiteral("代收金额"), string, QStringLiteral("30"));
    if (!s)
        return s;

    // The catalogue rows of the waybill category (the destination code comes with step B).
    const QSqlDatabase d = db();
    for (const CatalogueItem& item : FieldCatalogue::systemItems()) {
        // The destination-code item is left to step B, which adds it with its own label and place.
        if (item.code == QLatin1String("ZDSJRAREA"))
            continue;
        auto present =
            scalar(d, QStringLiteral("SELECT count(*) FROM NameDict WHERE CheckTypeName = :c AND CtlName = :n"),
                   {{QStringLiteral(":c"), item.category}, {QStringLiteral(":n"), item.code}});
        if (!present)
            return Status::failure(
                QStringLiteral("升级模型数据失败(%1,%2):%3").arg(item.category, item.code, present.error()));
        // A catalogue row is inserted only when none with this category and code exists, so a
        // rerun adds no duplicates; the bar moves for every item either way.
        if (present.value().toInt() == 0) {
            auto q =
                runSql(d,
                       QStringLiteral("INSERT INTO NameDict (CheckTypeName, CtlName, CtlLabel, PrintItem, ShowOrd, "
                                      "CtlType) VALUES (:c, :n, :l, 1, :o, 'Text')"),
                       {{QStringLiteral(":c"), item.category},
                        {QStringLiteral(":n"), item.code},
                        {QStringLiteral(":l"), item.label},
                        {QStringLiteral(":o"), item.showOrd}});
            if (!q)
                return Status::failure(
                    QStringLiteral("升级模型数据失败(%1,%2):%3").arg(item.category, item.code, q.error()));
            if (s = checkpoint(); !s)
                return s;
        }
        grow(1, QStringLiteral("升级单据模型..."));
    }

    // Run in this order: codes become upper case, every type becomes TEXT, then the DEFCHECK codes
    // become CHECKBOX, so the third must come after the second.
    const std::pair<const char*, const char*> codeFixes[] = {
        {"UPDATE NameDict SET CtlName = upper(CtlName)", "编码大小写修正..."},
        {"UPDATE NameDict SET CtlType = 'TEXT'", "编码修正，控件类型TEXT..."},
        {"UPDATE NameDict SET CtlType = 'CHECKBOX' WHERE CtlName LIKE 'DEFCHECK%'", "编码修正，控件类型CHECKBOX..."},
    };
    for (const auto& [sql, text] : codeFixes) {
        auto q = runSql(d, QString::fromUtf8(sql));
        if (!q)
            return Status::failure(q.error());
        grow(1, QString::fromUtf8(text));
        if (s = checkpoint(); !s)
            return s;
    }

    // Every bill type must still read with its category.
    auto types = runSql(d, QStringLiteral("SELECT TypeName, TypeFirstName FROM CKTypeTable"));
    if (!types)
        return Status::failure(QStringLiteral("单据类型信息调入失败,Error=") + types.error());
    // The loop only moves the bar once per type; finish() frees the query before the updates below
    // write to the same table.
    while (types.value().next())
        grow(1, QStringLiteral("升级模板数据.."));
    types.value().finish();

    // The common couriers among the enabled types, and every default type, are marked common. Only databases that
    // still have the old enabled flag can say which types were enabled.
    const QString common = QStringLiteral("是");
    // The courier update runs only where the old visiable column exists, since only there can the
    // enabled types be told apart.
    if (TableUpkeep::existsColumn(QStringLiteral("CKTypeTable"), QStringLiteral("visiable"), d)) {
        for (const char* courier : {"汇通", "申通", "圆通", "韵达", "顺丰", "中通"}) {
            // Each courier name is escaped for LIKE and wrapped in %, so any TypeName that
            // contains it matches.
            const QString pattern = QLatin1Char('%') + likeLiteral(QString::fromUtf8(courier)) + QLatin1Char('%');
            auto q = runSql(d,
                            QStringLiteral("UPDATE CKTypeTable SET IsCommon = :v WHERE TypeName LIKE :p ESCAPE '\\' "
                                           "AND visiable = :on"),
                            {{QStringLiteral(":v"), common},
                             {QStringLiteral(":p"), pattern},
                             {QStringLiteral(":on"), QStringLiteral("启用")}});
            if (!q)
                return Status::failure(QStringLiteral("CKTypeTable表升级数据失败.") + q.error());
            grow(5, QStringLiteral("CKTypeTable升级数据"));
            if (s = checkpoint(); !s)
                return s;
        }
    }
    // Default types are marked common in every database, whether or not it has the old flag.
    auto q = runSql(d, QStringLiteral("UPDATE CKTypeTable SET IsCommon = :v WHERE IsDefault = :d"),
                    {{QStringLiteral(":v"), common}, {QStringLiteral(":d"), QStringLiteral("默认")}});
    if (!q)
        return Status::failure(QStringLiteral("CKTypeTable表升级数据失败.") + q.error());
    grow(5, QStringLiteral("CKTypeTable升级数据"));
    return checkpoint();
}

// ---- step B: to 10.0.1
Status DatabaseUpgrade::stepB()
{
    const QString string = QStringLiteral("string");
    Status s =
        addColumn(QStringLiteral("ckPersonalInfoTable"), QStringLiteral("客户编码"), string, QStringLiteral("24"));
    if (s)
        s = addColumn(QStringLiteral("DMTable2"), QStringLiteral("三级代码"), string, QStringLiteral("255"));
    if (s)
        s = addColumn(QStringLiteral("DMTable"), QStringLiteral("CheckTypeID"), QStringLiteral("int"), {});
    if (s)
        s = addColumn(QStringLiteral("CKControl"), QStringLiteral("Align"), QStringLiteral("int"), {});
    // The ID rebuild runs only when CKControl has no ID column yet, so a second run leaves the
    // table alone.
    if (s && !TableUpkeep::existsColumn(QStringLiteral("CKControl"), QStringLiteral("ID"), db()))
        s = addAutoNumberId(QStringLiteral("CKControl"));
    if (s)
        s = addColumn(QStringLiteral("dataKDDTable"), QStringLiteral("大头笔"), string, QStringLiteral("50"));
    // The widened text columns (物品内容, 备注, 收方邮编, 快递单号 of the history, 内件说明, 备注, 邮编 of the
    // receiver list, CtlName of the catalogue) need nothing here: SQLite keeps a text of any length in any text
    // column, whatever width the column declares.
    if (s)
        s = addColumn(QStringLiteral("ReceiverList"), QStringLiteral("快递单号"), string, QStringLiteral("24"));
    if (s)
        s = addColumn(QStringLiteral("ReceiverList"), QStringLiteral("大头笔"), string, QStringLiteral("50"));
    // A null or negative Align becomes 0 on every item.
    if (s)
        s = updateColumnValue(QStringLiteral("CKControl"), QStringLiteral("Align"),
                              QStringLiteral(" Align IS NULL OR Align < 0"), QStringLiteral("number"),
                              QStringLiteral("0"));
    if (!s)
        return s;

    const QSqlDatabase d = db();
    // Every layout file is made again from the items on next use.
    if (auto q = runSql(d, QStringLiteral("UPDATE CKTypeTable SET IniFile = ''")); !q)
        return Status::failure(q.error());
    if (s = checkpoint(); !s)
        return s;

    auto present =
        scalar(d, QStringLiteral("SELECT count(*) FROM NameDict WHERE CheckTypeName = :c AND upper(CtlName) = :n"),
               {{QStringLiteral(":c"), BillCategory::waybill}, {QStringLiteral(":n"), QStringLiteral("ZDSJRAREA")}});
    if (!present)
        return Status::failure(present.error());
    // Inserted only when missing, with place 240 and type TEXT; the check compares the code in
    // upper case.
    if (present.value().toInt() == 0) {
        auto q = runSql(
            d,
            QStringLiteral("INSERT INTO NameDict (CheckTypeName, CtlName, CtlLabel, PrintItem, ShowOrd, "
                           "CtlType) VALUES (:c, 'ZDSJRAREA', :l, 1, 240, 'TEXT')"),
            {{QStringLiteral(":c"), BillCategory::waybill}, {QStringLiteral(":l"), QStringLiteral("收件大头笔")}});
        if (!q)
            return Status::failure(q.error());
        if (s = checkpoint(); !s)
            return s;
    }
    grow(5, QStringLiteral("升级单据模型..."));

    // The import rules: made when missing, filled when empty, never replaced; then the destination-code rule.
    if (s = MatchRules::ensureRules(d); !s)
        return s;
    if (s = checkpoint(); !s)
        return s;
    // A failing count or insert for this rule is passed over: the step goes on and no checkpoint
    // is counted.
    auto rule = scalar(d, QStringLiteral("SELECT count(*) FROM MatchColumn WHERE ItemName = :n"),
                       {{QStringLiteral(":n"), QStringLiteral("大头笔")}});
    if (rule && rule.value().toInt() == 0) {
        auto q =
            runSql(d, QStringLiteral("INSERT INTO MatchColumn (ItemName, SourceName, MatchType) VALUES (:n, :s, :t)"),
                   {{QStringLiteral(":n"), QStringLiteral("大头笔")},
                    {QStringLiteral(":s"), QStringLiteral("省市区,大头笔*,大字笔*")},
                    {QStringLiteral(":t"), MatchRules::matchType}});
        if (q) {
            if (s = checkpoint(); !s)
                return s;
        }
    }

    // A custom field 3 printed large was used for the destination code: it becomes that item.
    if (auto q = runSql(d,
                        QStringLiteral("UPDATE CKControl SET CtlName = 'ZDSJRAREA', CtlFontSize = 25, "
                                       "BreakFontSize = 25, CtlFontName = :font, Bold = 1, CtlX = 1260, "
                                       "CtlY = 920, CtlW = 550, CtlH = 100, CtlLH = 100, SrcW = 165, SrcH = 22, "
                                       "CtlCName = :label WHERE upper(CtlName) = 'ZDDEF3' AND CtlFontSize > 12"),
                        {{QStringLiteral(":font"), QStringLiteral("黑体")},
                         {QStringLiteral(":label"), QStringLiteral("收件大头笔")}});
        q) {
        // Only a successful update counts a checkpoint; a failing one is passed over and the step
        // goes on.
        if (s = checkpoint(); !s)
            return s;
    }

    // Tick boxes: type CHECKBOX, sample text √n for DEFCHECKn.
    if (auto q = runSql(d, QStringLiteral("UPDATE NameDict SET CtlType = 'CHECKBOX' WHERE CtlName LIKE 'DEFCHECK%'"));
        !q)
        return Status::failure(q.error());
    if (s = checkpoint(); !s)
        return s;
    // All ids and codes are read, and the query finished, before any update, so the table is not
    // changed while the select is still open.
    auto boxes = runSql(d, QStringLiteral("SELECT Id, CtlName FROM NameDict WHERE CtlType = 'CHECKBOX'"));
    if (!boxes)
        return Status::failure(boxes.error());
    QList<std::pair<QVariant, QString>> samples;
    while (boxes.value().next()) {
        QString data = boxes.value().value(1).toString();
        // The replacement ignores letter case: DEFCHECK3 or defcheck3 both give √3.
        data.replace(QStringLiteral("DEFCHECK"), QStringLiteral("√"), Qt::CaseInsensitive);
        samples.append({boxes.value().value(0), data});
    }
    boxes.value().finish();
    for (const auto& [id, data] : std::as_const(samples)) {
        auto q = runSql(d, QStringLiteral("UPDATE NameDict SET CtlData = :d WHERE Id = :id"),
                        {{QStringLiteral(":d"), data}, {QStringLiteral(":id"), id}});
        if (!q)
            return Status::failure(q.error());
        if (s = checkpoint(); !s)
            return s;
    }
    grow(5, QStringLiteral("升级勾选项..."));
    return {};
}

// ---- step C: to 10.0.2 (the old updater folder goes once the step is stored, see run())
Status DatabaseUpgrade::stepC()
{
    // No database work: runStep still writes 10.0.2 as the version, and run() removes the old
    // updater folder after the commit.
    return {};
}

// ---- step D: to 10.0.17, and everything the program's newer features keep in the database
Status DatabaseUpgrade::stepD()
{
    return catchUpWithSchema();
}

Status DatabaseUpgrade::catchUpWithSchema()
{
    // A reference that could not be built fails the step before anything is compared.
    const SchemaReference reference;
    if (!reference.error().isEmpty())
        return Status::failure(reference.error());
    const QSqlDatabase d = db();
    Status s;
    for (const auto& [table, createSql] : reference.objects(QStringLiteral("table"))) {
        // Table names are compared without letter case.
        auto exists = scalar(d,
                             QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = :t "
                                            "COLLATE NOCASE"),
                             {{QStringLiteral(":t"), table}});
        if (!exists)
            return Status::failure(exists.error());
        if (exists.value().toInt() == 0) {
            // A table of a newer feature (batch journal, per-printer offsets …): made as the schema makes it.
            if (auto q = runSql(d, createSql); !q)
                return Status::failure(q.error());
            grow(2, QStringLiteral("新建表格") + table);
            if (s = checkpoint(); !s)
                return s;
            continue;
        }
        for (const SchemaReference::Column& c : reference.columns(table)) {
            if (TableUpkeep::existsColumn(table, c.name, d))
                continue;
            // SQLite cannot add a primary key column, or a NOT NULL column without a default, to
            // an existing table, so either one fails the step instead.
            if (c.primaryKey || (c.notNull && !c.defaultValue.isValid()))
                return Status::failure(QStringLiteral("无法补充列 %1.%2").arg(table, c.name));
            // The declared type is turned into the type word and width TableUpkeep expects, and
            // the shipped default goes with it.
            const auto [word, width] = typeWordOf(c.type);
            s = TableUpkeep::addColumn(table, c.name, d, width, word, c.defaultValue);
            if (!s)
                return Status::failure(QStringLiteral("%1.%2: %3").arg(table, c.name, s.error()));
            grow(1, table + QStringLiteral("升级数据"));
            if (s = checkpoint(); !s)
                return s;
        }
    }
    // Indexes come after all tables and columns, so the columns they name already exist.
    for (const auto& [index, createSql] : reference.objects(QStringLiteral("index"))) {
        auto exists = scalar(
            d, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = :i COLLATE NOCASE"),
            {{QStringLiteral(":i"), index}});
        if (!exists)
            return Status::failure(exists.error());
        if (exists.value().toInt() > 0)
            continue;
        if (auto q = runSql(d, createSql); !q)
            return Status::failure(q.error());
        if (s = checkpoint(); !s)
            return s;
    }
    // The history's substring index and running totals, filled from the rows already there.
    if (s = SearchIndex::ensure(d); !s)
        return s;
    grow(5, QStringLiteral("建立查询索引..."));
    if (s = checkpoint(); !s)
        return s;
    // MatchRules::ensureRules also runs here, so databases that start at a 10.0 version and skip
    // step B still get the rules.
    if (s = MatchRules::ensureRules(d); !s)
        return s;
    return checkpoint();
}

Status DatabaseUpgrade::runStep(const QString& name, const QString& target, const std::function<Status()>& work)
{
    // The step name and statement count that checkpoint() reads start fresh for each step.
    m_currentStep = name;
    m_statement = 0;
    // If the work or the version write fails, the transaction rolls back and the stored version
    // stays where the step began, so a later run repeats the whole step.
    const Status s = inTransaction(db(), [&]() -> Status {
        Status w = work();
        if (!w)
            return w;
        // For any target other than the program's version, the status of the version write ends
        // the transaction body here.
        if (Status v = writeVersion(target); !v || target != programVersion())
            return v;
        // The spreadsheet option belongs to a finished upgrade: it is written with the last version number, so
        // that an upgrade cut off between the two cannot end without it.
        if (!ConfigStore(m_connection, m_connection)
                 .setConfigByname(QStringLiteral("MS EXCEL FIRST"), QStringLiteral("GRAY")))
            return Status::failure(QStringLiteral("无法写入表格读取方式"));
        return {};
    });
    if (!s)
        return s;
    // The settings file keeps a copy of the version; the database's value is the one that counts.
    (void)ProgramSettings().setINIConfigByname(ConfigKey::version, target);
    // Called only after the commit, with the target that was just stored.
    if (m_progress.versionWritten)
        m_progress.versionWritten(target);
    return s;
}

UpgradeReport DatabaseUpgrade::run()
{
    UpgradeReport report;
    report.from = storedVersion();
    report.to = report.from;
    // Nothing is written to a database that is refused, not even the spreadsheet option.
    if (const QString why = refusal(report.from); !why.isEmpty()) {
        report.refused = true;
        report.error = why;
        return report;
    }
    // A current database returns with no steps and no error.
    if (report.from == programVersion())
        return report;

    const QStringList steps = plan(report.from);
    if (m_progress.init) {
        // The maximum sums the progress shares of the planned steps only: from 10.0.5 only D,
        // giving 40; from 9.3 all four, giving 255.
        int maximum = 0;
        for (const StepInfo& step : ladder()) {
            if (steps.contains(step.name))
                maximum += step.progress;
        }
        m_progress.init(maximum);
    }
    // One KeepAlive spans every step; its handler is removed when run() returns.
    const KeepAlive keepAlive(db(), m_progress.keepAlive);
    for (const StepInfo& step : ladder()) {
        if (!steps.contains(step.name))
            continue;
        std::function<Status()> work;
        QString failurePrefix;
        if (step.name == kStepA) {
            work = [this] { return stepA(); };
            failurePrefix = QStringLiteral("升级失败，意外错误:");
        } else if (step.name == kStepB) {
            work = [this] { return stepB(); };
            failurePrefix = QStringLiteral("升级出现异常，请联系软件开发服务商在线客服(QQ 旺旺)。升级异常提示:");
        } else if (step.name == kStepC) {
            work = [this] { return stepC(); };
        } else {
            work = [this] { return stepD(); };
        }
        const Status s = runStep(step.name, step.target, work);
        if (!s) {
            report.failedStep = step.name;
            // Steps C and D have no prefix, so their failures are reported as a failed version
            // write of the step's target.
            if (failurePrefix.isEmpty())
                report.error = QStringLiteral("改写版本号") + step.target + QStringLiteral("失败,") + s.error();
            else
                report.error = failurePrefix + s.error();
            // The first failure stops the run; steps already committed stay, so the database is
            // left at the last version reached.
            break;
        }
        report.steps << step.name;
        report.to = step.target;
        // Region sync is checked after steps B and C; once true, it stays true for the report.
        if (step.name == kStepB || step.name == kStepC)
            report.regionSyncNeeded = report.regionSyncNeeded || regionSyncNeeded();
        if (step.name == kStepC) {
            // The updater of the old program is of no use any more; a folder that cannot be removed stays.
            const QString updater = AppRoot::file(QStringLiteral("Update"));
            if (QFileInfo(updater).isDir())
                (void)deleteFolder(updater);
        }
    }
    // to is read back from the database rather than taken from the steps; a run with no failed
    // step that still misses the program's version reports an error.
    report.to = storedVersion();
    if (report.failedStep.isEmpty() && !report.current())
        report.error = QStringLiteral(":(,升级失败了，请正版软件用户联系在线客服咨询！");
    return report;
}

} // namespace qsn

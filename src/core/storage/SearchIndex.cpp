#include "core/storage/SearchIndex.h"

#include "core/storage/Database.h"

#include <QRegularExpression>
#include <QSet>

namespace qsn {

namespace {

// FTS5 column names (plain ASCII), in the order of columns().
QString ftsColumn(int i)
{
    return QStringLiteral("c%1").arg(i);
}

void appendHex(QString& out, char32_t c, int width)
{
    static const char digits[] = "0123456789abcdef";
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4)
        out += QLatin1Char(digits[(c >> shift) & 0xF]);
}

// One term per pair of characters: letters and digits only, so that any tokenizer keeps it whole.
void appendTerm(QString& out, char32_t a, char32_t b)
{
    if (a <= 0xFFFF && b <= 0xFFFF) {
        out += QLatin1Char('k');
        appendHex(out, a, 4);
        appendHex(out, b, 4);
    } else {
        out += QLatin1Char('z');
        appendHex(out, a, 6);
        appendHex(out, b, 6);
    }
}

// The characters as LIKE compares them: ASCII letters without case, everything else as it is.
QList<char32_t> folded(QStringView text)
{
    QList<char32_t> out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        out.append(c);
    }
    return out;
}

} // namespace

const QStringList& SearchIndex::columns()
{
    // The columns the history searches by substring: names, companies, phones, the waybill number and the columns
    // of the keyword filter.
    static const QStringList c = {
        QStringLiteral("收件单位"), QStringLiteral("收件联系人"), QStringLiteral("寄件单位"), QStringLiteral("寄件联系人"),
        QStringLiteral("快递单号"), QStringLiteral("收件电话"),   QStringLiteral("收方手机"), QStringLiteral("寄件电话"),
        QStringLiteral("收件地址"), QStringLiteral("物品内容"),   QStringLiteral("备注"),     QStringLiteral("票据标题"),
        QStringLiteral("对方已签收"), QStringLiteral("收件省"),   QStringLiteral("收件市县"), QStringLiteral("收件镇区"),
    };
    return c;
}

QString SearchIndex::grams(QStringView text)
{
    const QList<char32_t> c = folded(text);
    QString out;
    if (c.size() < 2)
        return out;
    out.reserve(int(c.size()) * 10);
    for (qsizetype i = 0; i + 1 < c.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        appendTerm(out, c.at(i), c.at(i + 1));
    }
    return out;
}

QStringList SearchIndex::termsOf(QStringView text)
{
    const QList<char32_t> c = folded(text);
    QStringList out;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 1 < c.size(); ++i) {
        QString t;
        appendTerm(t, c.at(i), c.at(i + 1));
        if (!seen.contains(t)) {
            seen.insert(t);
            out.append(t);
        }
    }
    return out;
}

QString SearchIndex::matchExpression(const QStringList& columnNames, QStringView text)
{
    const QStringList terms = termsOf(text);
    if (terms.isEmpty() || columnNames.isEmpty())
        return {};
    QStringList cols;
    for (const QString& name : columnNames) {
        const qsizetype i = columns().indexOf(name);
        if (i < 0)
            return {};
        cols << ftsColumn(int(i));
    }
    return QLatin1Char('{') + cols.join(QLatin1Char(' ')) + QStringLiteral("} : (") + terms.join(QStringLiteral(" AND ")) +
           QLatin1Char(')');
}

namespace {
bool hasObject(const QSqlDatabase& db, const QString& name)
{
    auto v = scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = :n"), {{QStringLiteral(":n"), name}});
    return v.ok() && v.value().toInt() > 0;
}

Status runAll(const QSqlDatabase& db, const QStringList& statements, const QList<Binding>& bindings = {})
{
    for (const QString& sql : statements) {
        if (auto q = runSql(db, sql, bindings); !q)
            return Status::failure(q.error());
    }
    return {};
}

// A charge counts as the number it starts with; empty charges count nothing.
QString feeOf(const QString& expr)
{
    return QStringLiteral("(CASE WHEN %1 IS NOT NULL AND trim(%1) <> '' THEN val(%1) ELSE 0 END)").arg(expr);
}

// Triggers of earlier versions called the program's own SQL functions, so that any other client writing the history
// failed with "no such function". They go; the change log below takes their place.
const QStringList kOldTriggers = {
    QStringLiteral("kdd_search_ai"), QStringLiteral("kdd_search_ad"), QStringLiteral("kdd_search_au"),
    QStringLiteral("kdd_totals_ai"), QStringLiteral("kdd_totals_ad"), QStringLiteral("kdd_totals_au"),
};

// The change log: plain SQL triggers note every row inserted, deleted or changed in a searched column or the charge,
// with the values it had, whoever writes (this program, the sqlite3 shell, a repair script). The program brings the
// index and the totals up to date from it before it reads them.
QStringList changeLogStatements()
{
    QStringList logCols, oldVals, watched;
    for (int i = 0; i < SearchIndex::columns().size(); ++i) {
        const QString q = quoteIdentifier(SearchIndex::columns().at(i));
        logCols << ftsColumn(i);
        oldVals << QStringLiteral("old.") + q;
        watched << q;
    }
    const QString logOld = QStringLiteral("INSERT INTO kdd_changes (rid, op, fee, %1) VALUES (old.流水号, 'd', old.总费用, %2);")
                               .arg(logCols.join(QLatin1Char(',')), oldVals.join(QLatin1Char(',')));
    const QString logNew = QStringLiteral("INSERT INTO kdd_changes (rid, op) VALUES (new.流水号, 'i');");
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS kdd_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, rid INTEGER NOT NULL, "
                       "op TEXT NOT NULL, fee TEXT, %1)")
            .arg(QStringList(logCols).replaceInStrings(QRegularExpression(QStringLiteral("$")), QStringLiteral(" TEXT"))
                     .join(QLatin1Char(','))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS kdd_changes_ai AFTER INSERT ON dataKDDTable BEGIN %1 END").arg(logNew),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS kdd_changes_ad AFTER DELETE ON dataKDDTable BEGIN %1 END").arg(logOld),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS kdd_changes_au AFTER UPDATE OF 流水号,总费用,%1 ON dataKDDTable BEGIN %2 %3 END")
            .arg(watched.join(QLatin1Char(',')), logOld, logNew),
    };
}

Status dropOldTriggers(const QSqlDatabase& db)
{
    for (const QString& t : kOldTriggers) {
        if (auto q = runSql(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(t)); !q)
            return Status::failure(q.error());
    }
    return {};
}
} // namespace

bool SearchIndex::exists(const QSqlDatabase& db)
{
    return hasObject(db, table) && hasObject(db, QStringLiteral("kdd_changes"));
}

Status SearchIndex::ensure(const QSqlDatabase& db)
{
    // One look at the schema tells what is there (this runs at every start).
    QSet<QString> present;
    if (auto names = textColumn(db, QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('kdd_search', "
                                                   "'kdd_totals', 'kdd_changes_ai', 'kdd_changes_ad', 'kdd_changes_au', "
                                                   "'kdd_search_ai', 'kdd_search_ad', 'kdd_search_au', 'kdd_totals_ai', "
                                                   "'kdd_totals_ad', 'kdd_totals_au')")))
        present = QSet<QString>(names.value().cbegin(), names.value().cend());
    else
        return Status::failure(names.error());
    bool oldTriggers = false;
    for (const QString& t : kOldTriggers)
        oldTriggers = oldTriggers || present.contains(t);
    const bool haveLog = present.contains(QStringLiteral("kdd_changes_ai")) &&
                         present.contains(QStringLiteral("kdd_changes_ad")) &&
                         present.contains(QStringLiteral("kdd_changes_au"));
    const bool haveIndex = present.contains(table);
    const bool haveTotals = present.contains(totalsTable);
    if (!oldTriggers && haveLog && haveIndex && haveTotals)
        return catchUp(db);

    QStringList ftsCols, grams;
    for (int i = 0; i < columns().size(); ++i) {
        ftsCols << ftsColumn(i);
        grams << QStringLiteral("qsn_grams(%1)").arg(quoteIdentifier(columns().at(i)));
    }
    const QString colList = ftsCols.join(QLatin1Char(','));
    return inTransaction(db, [&]() -> Status {
        if (Status s = dropOldTriggers(db); !s)
            return s;
        // The old triggers kept index and totals exact up to now; from here on the log does.
        if (Status s = runAll(db, changeLogStatements()); !s)
            return s;
        if (!haveTotals) {
            if (Status s = runAll(db, {QStringLiteral("CREATE TABLE kdd_totals (id INTEGER PRIMARY KEY CHECK (id = 1), "
                                                      "rows INTEGER NOT NULL, fees REAL NOT NULL)"),
                                       QStringLiteral("INSERT INTO kdd_totals (id, rows, fees) SELECT 1, count(*), total(%1) "
                                                      "FROM dataKDDTable")
                                           .arg(feeOf(QStringLiteral("总费用")))});
                !s)
                return s;
        }
        if (!haveIndex) {
            // Only which rows hold a term and in which column is kept: no text, no positions.
            if (Status s = runAll(db, {QStringLiteral("CREATE VIRTUAL TABLE kdd_search USING fts5(%1, content='', "
                                                      "columnsize=0, detail=column, tokenize='ascii')")
                                           .arg(colList),
                                       QStringLiteral("INSERT INTO kdd_search(rowid,%1) SELECT 流水号,%2 FROM dataKDDTable")
                                           .arg(colList, grams.join(QLatin1Char(',')))});
                !s)
                return s;
        }
        // Whatever a fresh index or totals were filled from already holds the logged changes.
        if (!haveIndex || !haveTotals) {
            if (auto q = runSql(db, QStringLiteral("DELETE FROM kdd_changes")); !q)
                return Status::failure(q.error());
        }
        return catchUp(db);
    });
}

Status SearchIndex::catchUp(const QSqlDatabase& db)
{
    auto last = scalar(db, QStringLiteral("SELECT max(seq) FROM kdd_changes"));
    if (!last)
        return Status::failure(last.error());
    if (last.value().isNull())
        return {};
    QStringList ftsCols, oldGrams, newGrams;
    for (int i = 0; i < columns().size(); ++i) {
        ftsCols << ftsColumn(i);
        oldGrams << QStringLiteral("qsn_grams(k.%1)").arg(ftsColumn(i));
        newGrams << QStringLiteral("qsn_grams(d.%1)").arg(quoteIdentifier(columns().at(i)));
    }
    const QString colList = ftsCols.join(QLatin1Char(','));
    // Per row, the first change since the index was last brought up to date tells what the index holds for it: the
    // old values of a delete or change, or nothing when the row was inserted since. The table tells what it must hold.
    const QString firsts = QStringLiteral("SELECT k.* FROM kdd_changes k JOIN (SELECT min(seq) AS seq FROM kdd_changes "
                                          "WHERE seq <= :last GROUP BY rid) f ON f.seq = k.seq");
    const QString touched = QStringLiteral("SELECT DISTINCT rid FROM kdd_changes WHERE seq <= :last");
    const QStringList statements = {
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kdd_catchup (seq INTEGER PRIMARY KEY, rid INTEGER, op TEXT, fee TEXT, %1)")
            .arg(colList),
        QStringLiteral("DELETE FROM temp.kdd_catchup"),
        QStringLiteral("INSERT INTO temp.kdd_catchup SELECT * FROM (%1)").arg(firsts),
        QStringLiteral("INSERT INTO kdd_search(kdd_search,rowid,%1) SELECT 'delete',k.rid,%2 FROM temp.kdd_catchup k "
                       "WHERE k.op = 'd'")
            .arg(colList, oldGrams.join(QLatin1Char(','))),
        QStringLiteral("UPDATE kdd_totals SET rows = rows - (SELECT count(*) FROM temp.kdd_catchup WHERE op = 'd'), "
                       "fees = fees - (SELECT total(%1) FROM temp.kdd_catchup WHERE op = 'd') WHERE id = 1")
            .arg(feeOf(QStringLiteral("fee"))),
        QStringLiteral("INSERT INTO kdd_search(rowid,%1) SELECT d.流水号,%2 FROM dataKDDTable d WHERE d.流水号 IN (%3)")
            .arg(colList, newGrams.join(QLatin1Char(',')), touched),
        QStringLiteral("UPDATE kdd_totals SET rows = rows + (SELECT count(*) FROM dataKDDTable WHERE 流水号 IN (%1)), "
                       "fees = fees + (SELECT total(%2) FROM dataKDDTable WHERE 流水号 IN (%1)) WHERE id = 1")
            .arg(touched, feeOf(QStringLiteral("总费用"))),
        QStringLiteral("DELETE FROM kdd_changes WHERE seq <= :last"),
        QStringLiteral("DELETE FROM temp.kdd_catchup"),
    };
    return inTransaction(db, [&]() -> Status {
        for (const QString& sql : statements) {
            QList<Binding> b;
            if (sql.contains(QStringLiteral(":last")))
                b.append({QStringLiteral(":last"), last.value()});
            if (auto q = runSql(db, sql, b); !q)
                return Status::failure(q.error());
        }
        return {};
    });
}

} // namespace qsn

#include "storage/SearchIndex.h"

#include "storage/Database.h"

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

// The row count and charge sum of the whole history, kept by triggers, so that opening the history does not read
// every row. A charge counts as the number it starts with; empty charges count nothing.
Status ensureTotals(const QSqlDatabase& db)
{
    if (hasObject(db, SearchIndex::totalsTable))
        return {};
    const QString fee = QStringLiteral("(CASE WHEN %1.总费用 IS NOT NULL AND trim(%1.总费用) <> '' THEN val(%1.总费用) ELSE 0 END)");
    const QStringList statements = {
        QStringLiteral("CREATE TABLE kdd_totals (id INTEGER PRIMARY KEY CHECK (id = 1), rows INTEGER NOT NULL, fees REAL NOT NULL)"),
        QStringLiteral("INSERT INTO kdd_totals (id, rows, fees) SELECT 1, count(*), total(%1) FROM dataKDDTable d")
            .arg(fee.arg(QStringLiteral("d"))),
        QStringLiteral("CREATE TRIGGER kdd_totals_ai AFTER INSERT ON dataKDDTable BEGIN UPDATE kdd_totals SET rows = rows + 1, "
                       "fees = fees + %1; END")
            .arg(fee.arg(QStringLiteral("new"))),
        QStringLiteral("CREATE TRIGGER kdd_totals_ad AFTER DELETE ON dataKDDTable BEGIN UPDATE kdd_totals SET rows = rows - 1, "
                       "fees = fees - %1; END")
            .arg(fee.arg(QStringLiteral("old"))),
        QStringLiteral("CREATE TRIGGER kdd_totals_au AFTER UPDATE OF 总费用 ON dataKDDTable BEGIN UPDATE kdd_totals SET "
                       "fees = fees - %1 + %2; END")
            .arg(fee.arg(QStringLiteral("old")), fee.arg(QStringLiteral("new"))),
    };
    return inTransaction(db, [&]() -> Status {
        for (const QString& sql : statements) {
            if (auto q = runSql(db, sql); !q)
                return Status::failure(q.error());
        }
        return {};
    });
}
} // namespace

bool SearchIndex::exists(const QSqlDatabase& db)
{
    return hasObject(db, table);
}

Status SearchIndex::ensure(const QSqlDatabase& db)
{
    if (Status s = ensureTotals(db); !s.ok())
        return s;
    if (exists(db))
        return {};
    QStringList ftsCols, newGrams, oldGrams, quoted;
    for (int i = 0; i < columns().size(); ++i) {
        const QString q = quoteIdentifier(columns().at(i));
        ftsCols << ftsColumn(i);
        newGrams << QStringLiteral("qsn_grams(new.%1)").arg(q);
        oldGrams << QStringLiteral("qsn_grams(old.%1)").arg(q);
        quoted << q;
    }
    const QString colList = ftsCols.join(QLatin1Char(','));
    const QString insertNew = QStringLiteral("INSERT INTO kdd_search(rowid,%1) VALUES (new.流水号,%2);")
                                  .arg(colList, newGrams.join(QLatin1Char(',')));
    const QString deleteOld = QStringLiteral("INSERT INTO kdd_search(kdd_search,rowid,%1) VALUES ('delete',old.流水号,%2);")
                                  .arg(colList, oldGrams.join(QLatin1Char(',')));
    const QStringList statements = {
        // Only which rows hold a term and in which column is kept: no text, no positions.
        QStringLiteral("CREATE VIRTUAL TABLE kdd_search USING fts5(%1, content='', columnsize=0, detail=column, "
                       "tokenize='ascii')")
            .arg(colList),
        QStringLiteral("CREATE TRIGGER kdd_search_ai AFTER INSERT ON dataKDDTable BEGIN %1 END").arg(insertNew),
        QStringLiteral("CREATE TRIGGER kdd_search_ad AFTER DELETE ON dataKDDTable BEGIN %1 END").arg(deleteOld),
        QStringLiteral("CREATE TRIGGER kdd_search_au AFTER UPDATE OF 流水号,%1 ON dataKDDTable BEGIN %2 %3 END")
            .arg(quoted.join(QLatin1Char(',')), deleteOld, insertNew),
        QStringLiteral("INSERT INTO kdd_search(rowid,%1) SELECT 流水号,%2 FROM dataKDDTable")
            .arg(colList, QStringList(newGrams).replaceInStrings(QStringLiteral("new."), QString()).join(QLatin1Char(','))),
    };
    return inTransaction(db, [&]() -> Status {
        for (const QString& sql : statements) {
            if (auto q = runSql(db, sql); !q)
                return Status::failure(q.error());
        }
        return {};
    });
}

} // namespace qsn

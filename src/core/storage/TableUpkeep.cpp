/*
 * Keeps up the program's tables: checks whether a column exists, adds or retypes a column, counts
 * rows and lists the distinct values of a column. Every table or column name is checked as a known
 * table or a plain identifier and then quoted; values are bound or escaped. A typed type word goes
 * through mapTypeWord and sqlType to a SQLite type, which addColumn converts with
 * DatabaseCopy::toPostgres on a server. SQLite cannot change a column's type in place, so
 * alterColumn rewrites the CREATE statement read from sqlite_master and rebuilds the table in one
 * transaction, together with its indexes, triggers and AUTOINCREMENT counter.
 */
#include "core/storage/TableUpkeep.h"

#include "core/storage/Database.h"
#include "core/storage/DatabaseCopy.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace qsn {

namespace {

Status refusedName(const QString& table, const QString& column)
{
    return Status::failure(QStringLiteral("不允许的表名或列名：%1.%2").arg(table, column));
}

// The table must be one of the program's known tables, and both names must be plain identifiers,
// before either is put into SQL.
bool namesAllowed(const QString& table, const QString& column)
{
    return isKnownTable(table) && isPlainIdentifier(table) && isPlainIdentifier(column);
}

// The table's name as stored in the schema and its CREATE statement; empty when there is no such table.
std::pair<QString, QString> tableSchema(const QSqlDatabase& db, const QString& table)
{
    // The lookup ignores case, and the stored spelling is returned, so that the later statements
    // name the table exactly as the schema does.
    auto q = runSql(
        db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = :t COLLATE NOCASE"),
        {{QStringLiteral(":t"), table}});
    if (!q || !q.value().next())
        return {};
    return {q.value().value(0).toString(), q.value().value(1).toString()};
}

// Splits the text at commas that are outside brackets and quotes.
QStringList splitTopLevel(const QString& text)
{
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : text) {
        // Inside quotes, every character is copied until the closing one, and '[' closes with ']'.
        // So "a INT, b NUMERIC(10,2), c TEXT DEFAULT 'x,y'" splits into three parts.
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last part is always added, so an empty text gives one empty part.
    parts << current;
    return parts;
}

// Strips one enclosing pair of double quotes, brackets or backticks; single quotes are left as
// they are.
QString unquoted(QString name)
{
    if (name.size() >= 2) {
        const QChar first = name.front();
        const QChar last = name.back();
        if ((first == QLatin1Char('"') && last == QLatin1Char('"')) ||
            (first == QLatin1Char('[') && last == QLatin1Char(']')) ||
            (first == QLatin1Char('`') && last == QLatin1Char('`')))
            name = name.mid(1, name.size() - 2);
    }
    return name;
}

// A column definition: its name, its declared type and the constraints after it.
struct ColumnDef
{
    QString leading; // blanks before the name
    QString name;    // as written
    // The type words with any width, trimmed; empty when the definition has no type.
    QString type;
    // Everything after the type, kept as written, including its leading blanks.
    QString rest;
};

// The groups are the leading blanks, the name (quoted in one of three ways, or a bare run), the
// optional type words with an optional (n) or (n,m), and the rest. A word that starts a constraint
// ends the type. For example, " amount DOUBLE PRECISION DEFAULT 0" gives the type "DOUBLE
// PRECISION" and the rest " DEFAULT 0". Only an empty or blank definition fails to match.
std::optional<ColumnDef> parseColumnDef(const QString& def)
{
    static const QRegularExpression re(
        QStringLiteral(
            "^(\\s*)(\"[^\"]+\"|\\[[^\\]]+\\]|`[^`]+`|[^\\s\"\\[`]+)"
            "(\\s+(?!(?:CONSTRAINT|PRIMARY|NOT|NULL|UNIQUE|CHECK|DEFAULT|COLLATE|REFERENCES|GENERATED|AS)\\b)"
            "[A-Za-z_]+(?:\\s+(?!(?:CONSTRAINT|PRIMARY|NOT|NULL|UNIQUE|CHECK|DEFAULT|COLLATE|REFERENCES|"
            "GENERATED|AS)\\b)[A-Za-z_]+)*(?:\\s*\\(\\s*\\d+\\s*(?:,\\s*\\d+\\s*)?\\))?)?(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(def);
    if (!m.hasMatch())
        return std::nullopt;
    return ColumnDef{m.captured(1), m.captured(2), m.captured(3).trimmed(), m.captured(4)};
}

// Table-level clauses start with one of these keywords; they are copied through unchanged.
bool isTableConstraint(const QString& def)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(CONSTRAINT|PRIMARY|UNIQUE|CHECK|FOREIGN)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(def).hasMatch();
}

// Follows SQLite's rule for text affinity (CHAR, CLOB, TEXT), with MEMO added; these are the types
// that get COLLATE NOCASE.
bool isTextType(const QString& sqlType)
{
    const QString t = sqlType.toUpper();
    return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) ||
           t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("MEMO"));
}

// The SQLite type of a mapped type word with its width; empty when the word cannot be used.
QString sqlType(const QString& mapped, const QString& width)
{
    // A missing width means 50, and the width must be 1 to 65535: "" gives VARCHAR(50), "300"
    // gives VARCHAR(300), and "0" or "x" give an empty result.
    if (mapped == QLatin1String("varchar")) {
        QString w = width.trimmed();
        if (w.isEmpty())
            w = QStringLiteral("50");
        bool ok = false;
        const int n = w.toInt(&ok);
        if (!ok || n <= 0 || n > 65535)
            return {};
        return QStringLiteral("VARCHAR(%1)").arg(n);
    }
    if (mapped == QLatin1String("long") || mapped == QLatin1String("int") || mapped == QLatin1String("smallint") ||
        mapped == QLatin1String("byte") || mapped == QLatin1String("bit") || mapped == QLatin1String("yesno"))
        return QStringLiteral("INTEGER");
    if (mapped == QLatin1String("counter") || mapped == QLatin1String("autoincrement"))
        return {}; // an autonumber column can only come with the table
    if (mapped == QLatin1String("memo") || mapped == QLatin1String("longtext"))
        return QStringLiteral("TEXT");
    // Any other word must be lowercase letters, optionally with (n) or (n,m) and no blanks. The
    // width argument is ignored for these, and "double" becomes DOUBLE.
    static const QRegularExpression plain(QStringLiteral("^[a-z]+(\\(\\d+(,\\d+)?\\))?$"));
    if (!plain.match(mapped).hasMatch())
        return {};
    return mapped.toUpper();
}

} // namespace

// Trims the word, lowers its case and folds the synonyms; any other word comes back lowered.
// "Number" thus becomes long, and sqlType makes that INTEGER.
QString TableUpkeep::mapTypeWord(const QString& typeWord)
{
    const QString w = typeWord.trimmed().toLower();
    if (w == QLatin1String("text") || w == QLatin1String("string"))
        return QStringLiteral("varchar");
    if (w == QLatin1String("numeric") || w == QLatin1String("number"))
        return QStringLiteral("long");
    if (w == QLatin1String("integer"))
        return QStringLiteral("int");
    return w;
}

// The quoted name and the SQLite type, with COLLATE NOCASE on text types; for example ("note",
// "200", "Text") ends in VARCHAR(200) COLLATE NOCASE. The result is empty when the type cannot be
// used.
QString TableUpkeep::columnDefinition(const QString& column, const QString& width, const QString& typeWord)
{
    const QString type = sqlType(mapTypeWord(typeWord), width);
    if (type.isEmpty())
        return {};
    QString def = quoteIdentifier(column) + QLatin1Char(' ') + type;
    if (isTextType(type))
        def += QStringLiteral(" COLLATE NOCASE");
    return def;
}

bool TableUpkeep::existsColumn(const QString& table, const QString& column, const QSqlDatabase& db)
{
    if (table.trimmed().isEmpty() || column.trimmed().isEmpty())
        return false;
    if (isServerConnection(db)) {
        // The server keeps the names as it folded them (ASCII letters in lower case).
        auto n = intValue(db,
                          QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = "
                                         "current_schema() AND table_name = lower(:t) AND column_name = lower(:c)"),
                          {{QStringLiteral(":t"), table.trimmed()}, {QStringLiteral(":c"), column.trimmed()}});
        return n && n.value() > 0;
    }
    auto v =
        scalar(db,
               QStringLiteral("SELECT count(*) FROM sqlite_master m, pragma_table_info(m.name) c "
                              "WHERE m.type = 'table' AND m.name = :t COLLATE NOCASE AND c.name = :c COLLATE NOCASE"),
               {{QStringLiteral(":t"), table.trimmed()}, {QStringLiteral(":c"), column.trimmed()}});
    return v && v.value().toInt() > 0;
}

// Reads the SQLite catalog and returns the type as declared, such as "VARCHAR(50)". The result is
// empty when the column is missing or the query fails.
QString TableUpkeep::declaredType(const QString& table, const QString& column, const QSqlDatabase& db)
{
    auto v =
        scalar(db,
               QStringLiteral("SELECT c.type FROM sqlite_master m, pragma_table_info(m.name) c "
                              "WHERE m.type = 'table' AND m.name = :t COLLATE NOCASE AND c.name = :c COLLATE NOCASE"),
               {{QStringLiteral(":t"), table}, {QStringLiteral(":c"), column}});
    return v ? v.value().toString() : QString();
}

Status TableUpkeep::addColumn(const QString& table, const QString& column, const QSqlDatabase& db, const QString& width,
                           const QString& typeWord, const QVariant& defaultValue)
{
    if (!namesAllowed(table, column))
        return refusedName(table, column);
    QString def = columnDefinition(column, width, typeWord);
    if (def.isEmpty())
        return Status::failure(QStringLiteral("不支持的列类型：%1 %2").arg(typeWord, width));
    // A default cannot be bound in a definition: numbers are written as numbers, anything else as a quoted text.
    if (defaultValue.isValid() && !defaultValue.isNull()) {
        // Only integer and double variants count as numbers; anything else, including a string of
        // digits, is written as quoted text. For example, 3 gives DEFAULT 3, and it's gives
        // DEFAULT 'it''s'.
        bool isNumber = false;
        switch (defaultValue.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            isNumber = true;
            break;
        default:
            break;
        }
        if (isNumber) {
            def += QStringLiteral(" DEFAULT ") + QString::number(defaultValue.toDouble(), 'g', 15);
        } else {
            QString text = defaultValue.toString();
            text.replace(QLatin1Char('\''), QStringLiteral("''"));
            def += QStringLiteral(" DEFAULT '") + text + QLatin1Char('\'');
        }
    }
    // The server takes the same column in its own words (see DatabaseCopy::toPostgres).
    if (isServerConnection(db))
        def = DatabaseCopy::toPostgres(def);
    auto q = runSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteIdentifier(table), def));
    return q ? Status() : Status::failure(q.error());
}

Status TableUpkeep::alterColumn(const QString& table, const QString& column, const QSqlDatabase& db, const QString& width,
                             const QString& typeWord)
{
    if (!namesAllowed(table, column))
        return refusedName(table, column);
    // The type is worked out before the schema is read, so an unusable type fails without touching
    // the database.
    const QString newType = sqlType(mapTypeWord(typeWord), width);
    if (newType.isEmpty())
        return Status::failure(QStringLiteral("不支持的列类型：%1 %2").arg(typeWord, width));

    // Plain names rather than a structured binding: clang 14 (the fuzzing build) cannot capture one in a lambda.
    const std::pair<QString, QString> schema = tableSchema(db, table);
    const QString& storedName = schema.first;
    const QString& createSql = schema.second;
    if (storedName.isEmpty())
        return Status::failure(QStringLiteral("表不存在：%1").arg(table));
    // The first '(' and the last ')' bound the column list; anything after the last ')', such as
    // WITHOUT ROWID, is copied into the new statement.
    const int open = createSql.indexOf(QLatin1Char('('));
    const int close = createSql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return Status::failure(QStringLiteral("无法读取表结构：%1").arg(table));

    QStringList defs = splitTopLevel(createSql.mid(open + 1, close - open - 1));
    bool found = false;
    for (QString& def : defs) {
        if (isTableConstraint(def))
            continue;
        const auto parsed = parseColumnDef(def);
        if (!parsed || unquoted(parsed->name).compare(column, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        // A type that is already the same, ignoring case, ends the call with success and without a
        // rebuild; "VARCHAR( 50 )" does not count as equal to "VARCHAR(50)".
        if (parsed->type.compare(newType, Qt::CaseInsensitive) == 0)
            return {}; // already of that type
        QString rest = parsed->rest;
        // A column that becomes text gets NOCASE, as columnDefinition gives it, unless it already
        // declares a collation.
        if (isTextType(newType) && !rest.contains(QStringLiteral("COLLATE"), Qt::CaseInsensitive))
            rest = QStringLiteral(" COLLATE NOCASE") + rest;
        // Makes sure a blank separates the new type from the constraints.
        if (!rest.isEmpty() && !rest.front().isSpace())
            rest.prepend(QLatin1Char(' '));
        // The original leading blanks and name spelling are kept, so only the type changes.
        def = parsed->leading + parsed->name + QLatin1Char(' ') + newType + rest;
        break;
    }
    if (!found)
        return Status::failure(QStringLiteral("列不存在：%1.%2").arg(table, column));

    const QString rebuilt = QStringLiteral("qsn_rebuild_") + storedName;
    const QString createNew = QStringLiteral("CREATE TABLE %1 (%2)%3")
                                  .arg(quoteIdentifier(rebuilt), defs.join(QLatin1Char(',')), createSql.mid(close + 1));

    // The indexes and triggers are read before the drop, which deletes them, and they are run
    // again after the rename. Automatic indexes have NULL sql; they are skipped because the new
    // table's constraints recreate them.
    QStringList dependents;
    if (auto q = runSql(db,
                        QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') "
                                       "AND tbl_name = :t AND sql IS NOT NULL"),
                        {{QStringLiteral(":t"), storedName}})) {
        while (q.value().next())
            dependents << q.value().value(0).toString();
    } else {
        return Status::failure(q.error());
    }
    // Dropping the table deletes its row in sqlite_sequence, so the AUTOINCREMENT counter is saved
    // first. If there is no such row or table, the value stays invalid and the restore is skipped.
    QVariant sequence;
    if (auto seq = scalar(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = :t"),
                          {{QStringLiteral(":t"), storedName}}))
        sequence = seq.value();

    return inTransaction(db, [&]() -> Status {
        const QStringList steps = {
            createNew,
            QStringLiteral("INSERT INTO %1 SELECT * FROM %2")
                .arg(quoteIdentifier(rebuilt), quoteIdentifier(storedName)),
            QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(storedName)),
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdentifier(rebuilt), quoteIdentifier(storedName)),
        };
        // The first failing step stops the rest, and its error becomes the result.
        for (const QString& sql : steps + dependents) {
            auto q = runSql(db, sql);
            if (!q)
                return Status::failure(q.error());
        }
        if (sequence.isValid() && !sequence.isNull()) {
            // Only an existing row is changed, and it is never lowered: a saved 120 against a
            // current 95 gives 120.
            auto q = runSql(db, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, :s) WHERE name = :t"),
                            {{QStringLiteral(":s"), sequence}, {QStringLiteral(":t"), storedName}});
            if (!q)
                return Status::failure(q.error());
        }
        return {};
    });
}

// -1 stands for an unknown or non-plain name, or a failed query; 0 is a real empty table.
int TableUpkeep::countRows(const QString& table, const QSqlDatabase& db)
{
    if (!isKnownTable(table) || !isPlainIdentifier(table))
        return -1;
    auto v = scalar(db, QStringLiteral("SELECT count(*) AS Nums FROM %1").arg(quoteIdentifier(table)));
    return v ? v.value().toInt() : -1;
}

// The conditions are equalities joined by AND, each value bound to its own placeholder: two
// conditions give "WHERE a = :c0 AND b = :c1". Condition columns and orderBy must be plain
// identifiers. NULL values come back as empty strings.
Result<QStringList> TableUpkeep::distinctValues(const QString& table, const QString& column, const QSqlDatabase& db,
                                             const QList<Condition>& conditions, const QString& orderBy,
                                             Qt::SortOrder order)
{
    if (!namesAllowed(table, column) || (!orderBy.isEmpty() && !isPlainIdentifier(orderBy)))
        return Result<QStringList>::failure(refusedName(table, column).error());
    QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(quoteIdentifier(column), quoteIdentifier(table));
    QList<Binding> bindings;
    QStringList clauses;
    for (const Condition& c : conditions) {
        if (!isPlainIdentifier(c.first))
            return Result<QStringList>::failure(refusedName(table, c.first).error());
        const QString placeholder = QStringLiteral(":c%1").arg(bindings.size());
        clauses << QStringLiteral("%1 = %2").arg(quoteIdentifier(c.first), placeholder);
        bindings << Binding{placeholder, c.second};
    }
    if (!clauses.isEmpty())
        sql += QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY %1 %2")
                   .arg(quoteIdentifier(orderBy),
                        order == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    auto q = runSql(db, sql, bindings);
    if (!q)
        return Result<QStringList>::failure(q.error());
    QStringList values;
    while (q.value().next())
        values << q.value().value(0).toString();
    // next() also returns false on an error, so the error is checked after the loop to tell a
    // failure from the end of the rows.
    if (q.value().lastError().isValid())
        return Result<QStringList>::failure(q.value().lastError().text());
    return values;
}

} // namespace qsn

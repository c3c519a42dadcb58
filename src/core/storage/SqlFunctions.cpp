/*
 * Implements the SQL functions val, cdate, ucase and qsn_grams on a SQLite connection, and the C++
 * conversions they share. registerSqlFunctions takes the raw sqlite3 handle from Qt's driver and
 * installs four deterministic one-argument UTF-8 functions; connections of other drivers are left
 * without them. val first tries a fast byte-level ASCII parse and falls back to leadingNumber.
 * cdate calls sortableDateTime, and qsn_grams calls SearchIndex::grams, so the terms the triggers
 * store match those a C++ search builds.
 */
#include "core/storage/SqlFunctions.h"

#include "core/storage/SearchIndex.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstdlib>

namespace qsn {

// A sign counts only before anything else, and a second dot ends the number. For example, "
// -12.5kg" gives -12.5, "1.2.3" gives 1.2, "1-2" gives 1, and "abc" or a lone "-" give 0.
double leadingNumber(const QString& text)
{
    // Blanks are skipped anywhere in the number, as "1 234" reads 1234; the number stops at the first other
    // character; full-width digits are read as digits.
    QString digits;
    bool seenDot = false;
    bool seenDigit = false;
    bool started = false;
    for (QChar c : text) {
        // 0x3000 is the ideographic (full-width) space.
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000))
            continue;
        // U+FF10 to U+FF19 are the full-width digits; each is mapped to its ASCII digit.
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
        if (!started && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            digits += c;
            started = true;
            continue;
        }
        if (c.isDigit() && c.unicode() < 0x80) {
            digits += c;
            seenDigit = true;
            started = true;
        } else if ((c == QLatin1Char('.') || c == QChar(0xFF0E)) && !seenDot) {
            digits += QLatin1Char('.');
            seenDot = true;
            started = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0.0;
}

QString sortableDateTime(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Tries the date-time formats in order, then the date-only ones, and the first valid parse wins. A
// date alone gets midnight, so "yyyy/M/d" text comes back as "yyyy-MM-dd 00:00:00". If no format
// matches, the result is empty, which cdate returns as NULL.
QString sortableDateTime(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return {};
    static const char* const dateTimeFormats[] = {
        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m:s", "yyyy/M/d H:m",
        "yyyy-MM-ddTHH:mm:ss", "yyyy.M.d H:m:s",
    };
    for (const char* f : dateTimeFormats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
        if (dt.isValid())
            return sortableDateTime(dt);
    }
    static const char* const dateFormats[] = {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日", "yyyyMMdd"};
    for (const char* f : dateFormats) {
        const QDate d = QDate::fromString(text, QLatin1String(f));
        if (d.isValid())
            return sortableDateTime(d.startOfDay());
    }
    return {};
}

namespace {

// Takes the text first and then its byte count, so the length is that of the UTF-8 text just
// produced; a null pointer gives a null QString.
QString argText(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

// leadingNumber for a text of ASCII characters only, without leaving the bytes (sums run this over every row).
// False when the text holds other characters.
bool asciiLeadingNumber(const unsigned char* p, int n, double& out)
{
    char digits[64];
    int len = 0;
    bool seenDot = false, seenDigit = false, started = false, stopped = false;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        // Any non-ASCII byte sends the whole text to leadingNumber, for example to read full-width
        // digits.
        if (c >= 0x80)
            return false;
        // After the number has ended, the loop still scans for non-ASCII bytes, because one of
        // those anywhere still calls for the slow path.
        if (stopped)
            continue;
        if (c == ' ' || c == '\t')
            continue;
        // Texts of more than 63 kept characters fall back to leadingNumber instead of overflowing
        // the buffer.
        if (len >= int(sizeof digits) - 1)
            return false;
        if (!started && (c == '-' || c == '+')) {
            digits[len++] = char(c);
            started = true;
        } else if (c >= '0' && c <= '9') {
            digits[len++] = char(c);
            seenDigit = started = true;
        } else if (c == '.' && !seenDot) {
            digits[len++] = '.';
            seenDot = started = true;
        } else {
            stopped = true;
        }
    }
    digits[len] = '\0';
    out = seenDigit ? std::strtod(digits, nullptr) : 0.0;
    return true;
}

// NULL stays NULL, so sums and averages skip it. Integers and reals pass through as doubles, and
// anything else is parsed as text.
void sqlVal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
    } else if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    } else {
        double v = 0;
        if (!asciiLeadingNumber(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), v))
            v = leadingNumber(argText(argv[0]));
        sqlite3_result_double(ctx, v);
    }
}

// A NULL argument and a text that is not a date both give NULL. SQLITE_TRANSIENT makes SQLite copy
// the bytes, because out is freed on return.
void sqlCDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray out = sortableDateTime(argText(argv[0])).toUtf8();
    if (out.isEmpty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Qt's toUpper also folds non-ASCII letters, which SQLite's built-in upper leaves alone.
void sqlUCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray out = argText(argv[0]).toUpper().toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// NULL gives an empty text rather than NULL, so the index row holds no terms for that column.
void sqlGrams(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    const QByteArray out = SearchIndex::grams(argText(argv[0])).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

// The QSQLITE driver hands out its handle as a QVariant of type "sqlite3*"; any other driver
// returns here without registering anything. The return codes of the registrations are not
// checked.
void registerSqlFunctions(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* handle = *static_cast<sqlite3* const*>(v.constData());
    if (!handle)
        return;
    // SQLITE_DETERMINISTIC allows these functions wherever SQLite permits only deterministic ones,
    // such as index expressions.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(handle, "val", 1, flags, nullptr, sqlVal, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "cdate", 1, flags, nullptr, sqlCDate, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "ucase", 1, flags, nullptr, sqlUCase, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "qsn_grams", 1, flags, nullptr, sqlGrams, nullptr, nullptr, nullptr);
}

} // namespace qsn

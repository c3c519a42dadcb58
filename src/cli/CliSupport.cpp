/*
 * Helpers shared by the command-line commands: choosing the data folder before any database is
 * opened, reading an option's value from the argument list, and writing a database row as one line
 * of JSON.
 */
#include "CliSupport.h"

#include "core/common/AppRoot.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QVariant>

namespace qsn::cli {

namespace {

// The text as a JSON string: a one-element array written by Qt, without its brackets.
QString jsonText(const QString& text)
{
    // Qt's serializer does the escaping of quotes, backslashes and control characters. Dropping
    // the first and last byte of the compact array ["a\"b"] leaves "a\"b" with its quotes.
    const QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(doc.mid(1, doc.size() - 2));
}

} // namespace

bool useDataFolder(const QString& home, QTextStream& err)
{
    // A relative --home is resolved against the current directory here, before AppRoot stores it.
    if (!home.isEmpty())
        AppRoot::setPath(QFileInfo(home).absoluteFilePath());
    if (const Status prepared = AppRoot::prepareUserData(); !prepared) {
        err << prepared.error() << "\n";
        return false;
    }
    return true;
}

QString optionValue(const QStringList& args, const QString& name)
{
    // Only the first occurrence counts. For a list holding only "--home", i is 0 and i + 1 equals
    // the size, so the result is empty.
    const qsizetype i = args.indexOf(name);
    return (i >= 0 && i + 1 < args.size()) ? args.at(i + 1) : QString();
}

QString recordJsonLine(const QSqlRecord& record, const QString& idColumn)
{
    QStringList members;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        const QVariant v = record.value(i);
        // The id column goes through toLongLong, so a NULL id prints as 0 rather than null.
        const QString value = name == idColumn ? QString::number(v.toLongLong())
                              : v.isNull()     ? QStringLiteral("null")
                                               : jsonText(v.toString());
        members << jsonText(name) + QLatin1Char(':') + value;
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace qsn::cli

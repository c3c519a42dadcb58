/*
 * Turns the text of a JSON object into a map from item name to the text to print, reporting
 * invalid JSON or a non-object document as a failure that names the file.
 */
#include "FieldValues.h"

#include "core/common/ErrorText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qsn::cli {

Result<QHash<QString, QString>> parseFieldValues(const QByteArray& json, const QString& fileName)
{
    using R = Result<QHash<QString, QString>>;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    // The message gives the character offset where parsing stopped, followed by Qt's error text as
    // explained by explainError.
    if (perr.error != QJsonParseError::NoError)
        return R::failure(QStringLiteral("字段文件 %1 不是有效的 JSON（第 %2 个字符附近）：").arg(fileName).arg(perr.offset) +
                          explainError(perr.errorString()));
    if (!doc.isObject())
        return R::failure(QStringLiteral("字段文件 %1 应是一个 JSON 对象（用大括号括起的\"名称\": \"值\"），例如 "
                                         "{\"zdSKR\": \"张三\"}。").arg(fileName));
    QHash<QString, QString> values;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QJsonValue v = it.value();
        QString text;
        if (v.isString())
            text = v.toString();
        else if (v.isDouble())
            text = QString::number(v.toDouble(), 'g', 15);
        else if (v.isBool())
            text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        // Keys are trimmed and upper-cased, so " zdSKR" and "ZDSKR" land on the same entry, and
        // whichever comes later in the object's key order wins. null, arrays and nested objects
        // give an empty string.
        values.insert(it.key().trimmed().toUpper(), text);
    }
    return values;
}

} // namespace qsn::cli

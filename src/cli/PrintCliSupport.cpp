#include "PrintCliSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace qsn::cli {

Result<QHash<QString, QString>> readFieldValues(const QString& fileName)
{
    using R = Result<QHash<QString, QString>>;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return R::failure(QStringLiteral("无法读取字段文件：") + fileName);
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &perr);
    if (!doc.isObject())
        return R::failure(QStringLiteral("字段文件不是 JSON 对象：") + fileName + QStringLiteral("（") +
                          perr.errorString() + QStringLiteral("）"));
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
        values.insert(it.key().trimmed().toUpper(), text);
    }
    return values;
}

FieldSource fieldSourceOf(const QHash<QString, QString>& values, const BillPrintData& bill, const QString& checkMark)
{
    QHash<QString, bool> isTick;
    for (const CatalogueEntry& e : bill.printList)
        isTick.insert(e.name.toUpper(), e.kind.trimmed().compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0);
    return [values, isTick, checkMark](const QString& name) -> std::optional<QString> {
        const QString key = name.toUpper();
        auto it = values.constFind(key);
        if (it == values.constEnd())
            return std::nullopt;
        if (isTick.value(key)) {
            const QString v = it->trimmed();
            const bool ticked =
                !v.isEmpty() && v != QLatin1String("0") && v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
            return ticked ? checkMark : QString();
        }
        return *it;
    };
}

} // namespace qsn::cli

#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QString>
#include <QStringList>

namespace qsn {

// The side lists of the recognition form: goods descriptions and remarks of earlier waybills, and the remark
// dictionary, from which the user picks a text; and adding a remark to that dictionary.
class MatchHistoryStore final
{
public:
    enum class List { Goods, Remarks, Dictionary };
    static constexpr int MaxItems = 200;

    explicit MatchHistoryStore(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {}

    // At most MaxItems distinct, non-empty values; an empty list when the database cannot be read.
    QStringList load(List list) const;
    // Adds a remark to the dictionary (附注内容, common to all bill types). False when the dictionary holds it
    // already under 附注内容, 备注 or 物品内容.
    Result<bool> addRemark(const QString& remark);

private:
    QString m_connection;
};

} // namespace qsn

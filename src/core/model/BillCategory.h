#pragma once

#include <QString>

namespace qsn {

// The vocabulary of bill categories: the picture prefix given to imported and cloned bill types, the package code
// and the identifier base of the template package form.
struct BillCategory
{
    QString name;
    QString picturePrefix;
    QString packageCode; // empty for categories without packages
    int identifierBase = -1;

    // The entry of a category name; any name that is not in the vocabulary gets prefix "qsn", no code and -1.
    static BillCategory of(const QString& category);

    // The only category this program fills in.
    static inline const QString waybill = QStringLiteral("快递单");
};

} // namespace qsn

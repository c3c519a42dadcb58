#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QHash>
#include <QList>
#include <QString>

namespace qsn {

// A field of a bill category's entry form (a NameDict row).
struct DesignField
{
    QString code;  // CtlName upper-cased
    QString label; // CtlLabel
    QString kind;  // CtlType upper-cased, "TEXT" when empty
    QString initValue;
};

// Where a field sits on the entry form of one bill type (its CKControl row), in screen pixels.
struct FieldPlace
{
    int x = 0, y = 0, w = 0, h = 0;
    bool shown = true;
    int bold = 0;
    int rows = 0; // CKControl rows of this code: 0 none yet, more than 1 a broken template
};

struct DesignLayout
{
    int typeId = 0;
    int width = 0;  // TWidth
    int height = 0; // THeight
    QString picture; // ImgFile
    QString checkBoxs;
    QHash<QString, FieldPlace> places; // by upper-case code
};

// What the entry-form design mode reads and writes: the fields of a category, the places of a type's fields and
// its tick-box captions. Every value is bound.
class DesignLayoutStore final
{
public:
    static constexpr int maxCheckBoxes = 13;

    explicit DesignLayoutStore(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {
    }

    // The fields of a category, highest ShowOrd first.
    Result<QList<DesignField>> fields(const QString& category) const;
    Result<DesignLayout> layout(int typeId) const;
    // Stores a field's place; hiding also stops it from printing. A code without a row gets one of the given kind
    // and caption; a code with more than one row is refused and nothing is written.
    Status savePlace(int typeId, const QString& code, const FieldPlace& place, const QString& kind,
                     const QString& caption) const;
    // The tick-box captions as typed, cleaned ("，" as ",", brackets, quotes, %, *, ? and blanks removed); an empty,
    // over-long or repeating list gives the message to show and changes nothing.
    static Result<QString> cleanCheckBoxs(const QString& typed);
    Status setCheckBoxs(int typeId, const QString& typed) const;

private:
    QSqlDatabase db() const { return Database::connection(m_connection); }
    QString m_connection;
};

} // namespace qsn

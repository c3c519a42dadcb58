/*
 * Stores and reads a grid's column widths and field order as keys in one upper-cased IniFile
 * section, each key built from the upper-cased grid name.
 */
#include "core/sheets/GridSettings.h"

#include "core/common/IniFile.h"

#include <limits>

namespace qsn {

namespace {
// For grid "orders" and column 2, the key is ORDERS.W2.
QString widthKey(const QString& grid, int i)
{
    return grid.toUpper() + QStringLiteral(".W") + QString::number(i);
}
QString orderKey(const QString& grid)
{
    return grid.toUpper() + QStringLiteral(".FieldsOrd");
}
} // namespace

void GridSettings::save(IniFile& ini, const QString& section, const QString& grid, const QList<Column>& columns,
                        const QString& extraField)
{
    const QString s = section.toUpper();
    QStringList fields;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns.at(i);
        // Hidden columns store -1, and any width over 500 is reset to 100, so 620 is saved as 100
        // while 500 stays 500.
        ini.writeInteger(s, widthKey(grid, i), c.hidden ? -1 : (c.width > 500 ? 100 : c.width));
        // Computed columns cannot be selected by name.
        if (!c.field.contains(QStringLiteral("Expr")))
            fields << c.field;
    }
    // The extra field is appended once, after the listed columns, and only when no column already
    // names it.
    if (!extraField.isEmpty() && !fields.contains(extraField))
        fields << extraField;
    ini.writeString(s, orderKey(grid), fields.join(QLatin1Char(',')));
}

QString GridSettings::fieldOrder(const IniFile& ini, const QString& section, const QString& grid)
{
    // A stored value made only of blanks is treated like a missing one and yields "*".
    const QString order = ini.readString(section.toUpper(), orderKey(grid), QStringLiteral("*")).trimmed();
    return order.isEmpty() ? QStringLiteral("*") : order;
}

QList<int> GridSettings::widths(const IniFile& ini, const QString& section, const QString& grid, int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << ini.readInteger(section.toUpper(), widthKey(grid, i), 40);
    return out;
}

QList<std::optional<int>> GridSettings::storedWidths(const IniFile& ini, const QString& section, const QString& grid,
                                                     int count)
{
    QList<std::optional<int>> out;
    // INT_MIN is used as the default so that a missing key can be told apart from any width
    // actually stored, including -1 for a hidden column.
    constexpr int unset = std::numeric_limits<int>::min();
    for (int i = 0; i < count; ++i) {
        const int w = ini.readInteger(section.toUpper(), widthKey(grid, i), unset);
        out << (w == unset ? std::nullopt : std::optional<int>(w));
    }
    return out;
}

} // namespace qsn

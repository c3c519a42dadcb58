#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qsn {

class IniFile;

// What a list window remembers of its grid in the user settings file, in a section of its own: each column's
// width by position (GRID.W<i>, -1 for a hidden column, 100 for one wider than 500) and the field order
// (GRID.FieldsOrd, the fields joined by ","), from which the window builds its SELECT list.
class GridSettings final
{
public:
    struct Column
    {
        QString field;
        int width = 0;
        bool hidden = false;
    };

    // extraField is appended to the field order when it is not in it yet (a column the user chose to show).
    static void save(IniFile& ini, const QString& section, const QString& grid, const QList<Column>& columns,
                     const QString& extraField = {});
    // The stored field order, "*" when none is stored.
    static QString fieldOrder(const IniFile& ini, const QString& section, const QString& grid);
    // The stored width of each of count columns (40 when none is stored); 0 or less means hidden.
    static QList<int> widths(const IniFile& ini, const QString& section, const QString& grid, int count);
    // The same, without a stored width for a column when none is stored (the grid then sizes it to its content).
    static QList<std::optional<int>> storedWidths(const IniFile& ini, const QString& section, const QString& grid,
                                                  int count);
};

} // namespace qsn

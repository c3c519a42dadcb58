#pragma once

#include "core/common/Result.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QTableView;
class QAbstractItemModel;

namespace Ui {
class GridColumnsDialog;
class ExportDialog;
}

namespace qsn {

class AppServices;

// The services every list window uses on its grid: remembered widths and field order, the column dialog, export.

// The database field behind a grid column (the header text for models without fields).
QString gridField(const QAbstractItemModel* model, int column);

// Stores the widths and the field order of the grid in the user settings file (section upper-cased).
void saveGridColumns(AppServices& services, QTableView* grid, const QString& section, const QString& extraField = {});
// The stored field order ("*" when none); with apply, the stored widths are applied and hidden columns hidden.
QString loadGridColumns(AppServices& services, QTableView* grid, const QString& section, bool apply);
// The column dialog for the grid; true when the settings were saved (the caller runs its query again).
bool configureGridColumns(AppServices& services, QTableView* grid, const QString& section, const QStringList& tableFields);
// The export dialog for the grid's visible columns and all its rows.
void exportGrid(AppServices& services, QTableView* grid, const QString& title);

// Shows and hides the columns of a grid.
class GridColumnsDialog final : public QDialog
{
    Q_OBJECT
public:
    GridColumnsDialog(QTableView* grid, const QStringList& tableFields, QWidget* parent = nullptr);
    ~GridColumnsDialog() override;
    // The last shown field that is not a grid column yet (to be added to the query), after saving.
    QString extraField() const { return m_extra; }

private:
    void move(bool toHidden);
    void btSaveSetClick();

    Ui::GridColumnsDialog* ui;
    QTableView* m_grid;
    QString m_extra;
};

// The rows an export writes: the column titles, how many rows there are (for the progress), and a walk over them
// that hands each row to the callback until it returns false.
struct ExportRows
{
    QStringList titles;
    qint64 count = 0;
    std::function<Status(const std::function<bool(const QStringList&)>&)> walk;
};

// Writes the visible columns of a grid's rows to a CSV file or an .xlsx workbook, row by row, with progress and
// abort. By default the rows are those the grid's model holds; a window whose list is larger than what its grid has
// fetched gives its own walk (the history reads its query again as a stream).
class ExportDialog final : public QDialog
{
    Q_OBJECT
public:
    // Without a walk in rows, the rows are the grid's: its visible columns, every row its model holds.
    ExportDialog(AppServices* services, QTableView* grid, const QString& title, QWidget* parent = nullptr,
                    ExportRows rows = {});
    ~ExportDialog() override;
    // Asks for the file (suggested path, ".csv" or ".xlsx") and gives an empty path when cancelled.
    void setFileChooser(std::function<QString(const QString& suggested, bool xlsx)> chooser)
    {
        m_chooseFile = std::move(chooser);
    }
    bool btStartClick();

private:
    Ui::ExportDialog* ui;
    AppServices* m_main;
    QTableView* m_grid;
    QString m_title;
    ExportRows m_rows;
    bool m_abort = false;
    bool m_running = false;
    std::function<QString(const QString&, bool)> m_chooseFile;
};

} // namespace qsn

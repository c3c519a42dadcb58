/*
 * Keeps a list window's grid columns in step with the user settings file and offers two modal
 * dialogs over the grid. saveGridColumns and loadGridColumns pass each column's field name, width
 * and hidden flag through GridSettings in the user ini file. configureGridColumns runs
 * GridColumnsDialog, which sets the grid's hidden flags itself and then hands the layout and any
 * extra field to saveGridColumns. exportGrid runs ExportDialog. That dialog builds an ExportRows
 * walk over the grid's visible columns unless it is given one, then streams each row into a
 * TableFileWriter and processes events so its abort button can be heard.
 */
#include "app/common/GridServices.h"

#include "core/common/AppRoot.h"
#include "core/common/Clock.h"
#include "core/common/IniFile.h"
#include "core/common/Prompter.h"
#include "core/sheets/CsvWriter.h"
#include "core/sheets/GridSettings.h"
#include "core/sheets/TableFileWriter.h"
#include "app/common/AppServices.h"

#include "ui_ExportDialog.h"
#include "ui_GridColumnsDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>

namespace qsn {

// A SQL query model names the column by its record's field name, so stored settings are keyed on
// the field and not on the header text. Other models fall back to the horizontal header text, and
// a null model gives an empty string.
QString gridField(const QAbstractItemModel* model, int column)
{
    if (const auto* sql = qobject_cast<const QSqlQueryModel*>(model))
        return sql->record().fieldName(column);
    return model ? model->headerData(column, Qt::Horizontal).toString() : QString();
}

// Nothing is saved for a grid without a model, and a blank section is reported to the user instead
// of being written. Each model column is recorded in model order with its current width and hidden
// flag. The ini file is then flushed at once, and a flush failure is shown with its error text.
void saveGridColumns(AppServices& services, QTableView* grid, const QString& section, const QString& extraField)
{
    if (!grid || !grid->model())
        return;
    if (section.trimmed().isEmpty()) {
        services.alert(QObject::tr("保存表格列宽异常！"), QObject::tr("提示"));
        return;
    }
    IniFile* ini = services.settings().userIniFile();
    if (!ini)
        return;
    QList<GridSettings::Column> columns;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        columns.append({gridField(grid->model(), c), grid->columnWidth(c), grid->isColumnHidden(c)});
    GridSettings::save(*ini, section, grid->objectName(), columns, extraField);
    if (Status s = services.settings().flushUserIniFile(); !s.ok())
        services.alert(QObject::tr("保存配置失败！") + s.error(), QObject::tr("错误"));
}

// Returns "*" whenever no order can be read: a blank section, no user ini file or no grid. The
// order is read first. Widths are applied only when apply is set and the grid has a model.
QString loadGridColumns(AppServices& services, QTableView* grid, const QString& section, bool apply)
{
    if (section.trimmed().isEmpty()) {
        services.alert(QObject::tr("获取表格列宽异常！"), QObject::tr("提示"));
        return QStringLiteral("*");
    }
    IniFile* ini = services.settings().userIniFile();
    if (!ini || !grid)
        return QStringLiteral("*");
    const QString order = GridSettings::fieldOrder(*ini, section, grid->objectName());
    if (apply && grid->model()) {
        // One optional width per column; an empty entry means the user never sized that column.
        const auto widths = GridSettings::storedWidths(*ini, section, grid->objectName(), grid->model()->columnCount());
        for (int c = 0; c < widths.size(); ++c) {
            if (widths.at(c)) {
                // What the user set wins.
                grid->setColumnHidden(c, *widths.at(c) <= 0);
                if (*widths.at(c) > 0)
                    grid->setColumnWidth(c, *widths.at(c));
            } else {
                // A column never sized by the user is as wide as its title and the rows on screen need, within
                // reason, so that names, phones and cities can be read.
                grid->setColumnHidden(c, false);
                grid->resizeColumnToContents(c);
                // The clamp keeps the width between 40 and 260: a column whose contents measure 15
                // opens at 40, and one measuring 600 opens at 260.
                grid->setColumnWidth(c, std::clamp(grid->columnWidth(c), 40, 260));
            }
        }
    }
    return order;
}

// Returns false without a dialog when there is no grid or model, and false when the dialog is
// closed without saving. On save the dialog has already shown or hidden the columns; only then is
// the layout written, with the dialog's extra field.
bool configureGridColumns(AppServices& services, QTableView* grid, const QString& section, const QStringList& tableFields)
{
    if (!grid || !grid->model())
        return false;
    GridColumnsDialog dlg(grid, tableFields, grid->window());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    saveGridColumns(services, grid, section, dlg.extraField());
    return true;
}

// The dialog's result is not passed on, since ExportDialog reports success, failure or abort to
// the user itself.
void exportGrid(AppServices& services, QTableView* grid, const QString& title)
{
    ExportDialog dlg(&services, grid, title, grid->window());
    dlg.exec();
}

// ---------------------------------------------------------------- column dialog

GridColumnsDialog::GridColumnsDialog(QTableView* grid, const QStringList& tableFields, QWidget* parent)
    : QDialog(parent), ui(new Ui::GridColumnsDialog), m_grid(grid)
{
    ui->setupUi(this);
    // Each model column goes to the hidden or the shown list by its current state. Table fields
    // the grid lacks start in the shown list, and unless they are moved to the hidden list, the
    // last of them becomes the extra field on save.
    QStringList present;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString f = gridField(grid->model(), c);
        present << f;
        (grid->isColumnHidden(c) ? ui->lstHide : ui->lstShow)->addItem(f);
    }
    for (const QString& f : tableFields) {
        if (!present.contains(f))
            ui->lstShow->addItem(f);
    }
    // move(true) takes the selected entries from the shown list to the hidden one; move(false)
    // goes the other way.
    connect(ui->goHidden, &QPushButton::clicked, this, [this] { move(true); });
    connect(ui->goShowing, &QPushButton::clicked, this, [this] { move(false); });
    connect(ui->btSaveSet, &QPushButton::clicked, this, &GridColumnsDialog::btSaveSetClick);
    connect(ui->btCloseSet, &QPushButton::clicked, this, &QDialog::reject);
}

GridColumnsDialog::~GridColumnsDialog()
{
    delete ui;
}

void GridColumnsDialog::move(bool toHidden)
{
    QListWidget* from = toHidden ? ui->lstShow : ui->lstHide;
    QListWidget* to = toHidden ? ui->lstHide : ui->lstShow;
    // The loop walks backwards so that takeItem does not shift rows still to be checked. The moved
    // entries land at the end of the other list in reverse of their order.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (from->item(i)->isSelected())
            to->addItem(from->takeItem(i)->text());
    }
}

// The grid's hidden flags are set from the shown list immediately, before the caller saves them. A
// column shown again with a width of zero or less gets 50 pixels so that it is visible.
void GridColumnsDialog::btSaveSetClick()
{
    QStringList shown;
    for (int i = 0; i < ui->lstShow->count(); ++i)
        shown << ui->lstShow->item(i)->text();
    QStringList columns;
    for (int c = 0; c < m_grid->model()->columnCount(); ++c) {
        const QString f = gridField(m_grid->model(), c);
        columns << f;
        const bool visible = shown.contains(f);
        m_grid->setColumnHidden(c, !visible);
        if (visible && m_grid->columnWidth(c) <= 0)
            m_grid->setColumnWidth(c, 50);
    }
    // The search runs from the end, so only the last shown name that is not a grid column becomes
    // m_extra. For shown fields A, X, Y where only A is a column, Y is chosen; with no such field,
    // m_extra stays empty.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        if (!columns.contains(*it)) {
            m_extra = *it;
            break;
        }
    }
    Prompter::instance().message(tr("栏目显示设置成功~"), tr("提示"));
    accept();
}

// ---------------------------------------------------------------- export dialog

ExportDialog::ExportDialog(AppServices* services, QTableView* grid, const QString& title, QWidget* parent,
                                 ExportRows rows)
    : QDialog(parent), ui(new Ui::ExportDialog), m_main(services), m_grid(grid), m_title(title), m_rows(std::move(rows))
{
    ui->setupUi(this);
    setWindowTitle(tr("青隼软件-导出-") + title);
    // The grid's own rows, unless the window gives a walk of its own.
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    // Titles come from the visible columns here. The walk collects the visible columns again each
    // time it runs, in the same model order.
    if (model && !m_rows.walk) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (!grid->isColumnHidden(c))
                m_rows.titles << gridField(model, c);
        }
        // A SQL query model fetches rows lazily. Fetching everything here makes rowCount the full
        // count shown on lbALL and lets the walk reach every row.
        if (auto* sql = qobject_cast<QSqlQueryModel*>(model)) {
            while (sql->canFetchMore())
                sql->fetchMore();
        }
        m_rows.count = model->rowCount();
        // The walk stops early when the callback returns false and always returns a default
        // Status, so write errors must be kept by the caller's callback.
        m_rows.walk = [grid, model](const std::function<bool(const QStringList&)>& row) -> Status {
            QList<int> visible;
            for (int c = 0; c < model->columnCount(); ++c) {
                if (!grid->isColumnHidden(c))
                    visible << c;
            }
            QStringList values;
            for (int r = 0; r < model->rowCount(); ++r) {
                values.clear();
                for (int c : std::as_const(visible))
                    values << model->data(model->index(r, c)).toString();
                if (!row(values))
                    break;
            }
            return {};
        };
    }
    // With a caller-given walk, this count is whatever the caller put in m_rows.count.
    ui->lbALL->setText(QString::number(m_rows.count));
    // The default chooser is the native save dialog; setFileChooser replaces it so btStartClick
    // can run with a path given in code.
    m_chooseFile = [this](const QString& suggested, bool xlsx) {
        return QFileDialog::getSaveFileName(this, tr("导出"), suggested, xlsx ? tr("Excel 工作簿 (*.xlsx)") : tr("CSV 文件 (*.csv)"));
    };
    connect(ui->btStart, &QPushButton::clicked, this, &ExportDialog::btStartClick);
    // While an export runs, this button only sets m_abort, which the row callback checks every 200
    // rows. When no export is running, the button closes the dialog.
    connect(ui->btAbort, &QPushButton::clicked, this, [this] {
        m_abort = true;
        if (!m_running)
            reject();
    });
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
}

ExportDialog::~ExportDialog()
{
    delete ui;
}

// Returns true only when the file was written and finished. The steps run in this order: check the
// rows, confirm an empty export, pick and suffix the file, open the writer, stream the rows, then
// finish or cancel the writer.
bool ExportDialog::btStartClick()
{
    Prompter& p = Prompter::instance();
    if (!m_rows.walk) {
        p.message(tr("导出失败，没有可用的导出数据表！"), tr("提示"));
        return false;
    }
    const bool xlsx = ui->rbXlsx->isChecked();
    // With zero rows the user may still write a file holding only the titles; declining ends the
    // export here.
    if (m_rows.count == 0 && !p.ask(tr("没有可用条目供导出，是否要导出一个空的样本格式?"), tr("导出样本"))) {
        p.message(tr("导出中止，没有可用条目供导出！"), tr("提示"));
        return false;
    }
    // The suggested name sits in the program's root folder and is "Export" followed by the clock's
    // time as yyyyMMdd_HHmmss and the suffix.
    const QString suggested = QDir(AppRoot::path()).filePath(
        QStringLiteral("Export") + Clock::instance().now().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
        (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv")));
    QString file = m_chooseFile ? m_chooseFile(suggested, xlsx) : QString();
    if (file.trimmed().isEmpty()) {
        p.message(tr("无效的指定导出文件，导出操作被放弃！"), tr("提示"));
        return false;
    }
    const QString suffix = xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    // A name without the suffix gets it, with case ignored: "report.CSV" is kept, and "report"
    // becomes "report.csv".
    if (!file.endsWith(suffix, Qt::CaseInsensitive))
        file += suffix;

    // The encoding choice is passed for either format. The UTF-8 box selects UTF-8 with a BOM;
    // otherwise GB18030 is used.
    auto opened = TableFileWriter::open(file, xlsx ? TableFileWriter::Format::Xlsx : TableFileWriter::Format::Csv,
                                        m_rows.titles, m_title,
                                        ui->ckUtf8->isChecked() ? CsvWriter::Encoding::Utf8WithBom
                                                                : CsvWriter::Encoding::Gb18030);
    if (!opened) {
        p.message(tr("数据导出Excel出错,错误提示:") + opened.error(), tr("错误"), Prompter::Icon::Error);
        return false;
    }
    TableFileWriter& writer = *opened.value();

    // m_running makes the abort button stop instead of close. Clearing m_abort stops a leftover
    // press from an earlier run being taken for this one.
    m_running = true;
    m_abort = false;
    ui->btStart->setEnabled(false);
    ui->lbHead->setText(tr("正在导出第:"));
    qint64 written = 0;
    bool aborted = false;
    Status failed;
    // Rows go to the file as they are read; the window stays responsive and the abort button is heard.
    const Status walked = m_rows.walk([&](const QStringList& values) {
        if (Status s = writer.addRow(values); !s) {
            failed = s;
            return false;
        }
        ++written;
        // Every 200th row the count is updated and events are processed, so 1000 rows repaint 5
        // times. An abort press takes effect only if the user confirms it; a declined confirmation
        // clears m_abort and writing goes on.
        if (written % 200 == 0) {
            ui->lbN->setText(QString::number(written));
            QCoreApplication::processEvents();
            if (m_abort && p.ask(tr("确认要中止导出吗？"), tr("确认"))) {
                aborted = true;
                return false;
            }
            m_abort = false;
        }
        return true;
    });
    ui->lbN->setText(QString::number(written));
    // A failed walk takes precedence over a writer error. The writer is finished only when neither
    // failed and the user did not abort; otherwise it is cancelled, matching the message that no
    // file was written.
    Status s = !walked ? walked : failed;
    if (s.ok() && !aborted)
        s = writer.finish();
    else
        writer.cancel();
    m_running = false;
    ui->btStart->setEnabled(true);
    if (aborted) {
        p.message(tr("导出已被中止，已经导出了") + QString::number(written) + tr("个.") + QLatin1Char('\n') +
                      tr("没有写入文件。"),
                  tr("提示"));
        return false;
    }
    if (!s.ok()) {
        p.message(tr("数据导出Excel出错,错误提示:") + s.error(), tr("错误"), Prompter::Icon::Error);
        return false;
    }
    // Zero rows written means a titles-only template was exported, and that gets its own message.
    const QString done = written == 0 ? QString(tr("导出表格模板结束！") + QLatin1Char('\n') + file)
                                      : QString(tr("导出成功!本次共导出 %1 条记录！").arg(written) + QLatin1Char('\n') +
                                                tr("文件路径:") + file);
    p.message(done, tr("提示"));
    // After success, the file is handed to AppServices::openLocalFile and the dialog closes as
    // accepted.
    if (m_main)
        m_main->openLocalFile(file);
    accept();
    return true;
}

} // namespace qsn

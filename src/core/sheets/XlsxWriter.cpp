#include "sheets/XlsxWriter.h"

#include "common/TextWidth.h"
#include "sheets/SheetFormats.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <limits>

#include <algorithm>

namespace qsn {

Status XlsxWriter::write(const QString& fileName, const QString& sheetTitle, const QStringList& titles,
                         const QList<QStringList>& rows)
{
    const QByteArray path = QFile::encodeName(fileName);
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE; // rows go straight to disk: large lists need little memory
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    if (!book)
        return Status::failure(QStringLiteral("无法创建文件") + fileName);
    // Sheet names may not hold []:*?/\ and are at most 31 characters.
    QString name = sheetTitle;
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        name.replace(bad, QLatin1Char('_'));
    const QByteArray sheetName = (name.isEmpty() ? QStringLiteral("Sheet1") : name.left(31)).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.constData());
    lxw_format* head = workbook_add_format(book);
    format_set_bold(head);
    format_set_font_size(head, 9);
    lxw_format* cell = workbook_add_format(book);
    format_set_font_size(cell, 9);
    format_set_num_format(cell, "@");

    // Widths first: with rows streamed to disk, columns must be set before the first row.
    QList<int> widths(titles.size(), 4);
    auto measure = [&](const QStringList& values) {
        for (int c = 0; c < titles.size() && c < values.size(); ++c)
            widths[c] = std::max(widths[c], int(std::min<qsizetype>(textWidth(values.at(c)), 60)));
    };
    measure(titles);
    for (const QStringList& r : rows)
        measure(r);
    for (int c = 0; c < titles.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths.at(c) + 2, cell);

    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles.at(c).toUtf8().constData(), head);
    lxw_row_t r = 1;
    for (const QStringList& values : rows) {
        for (int c = 0; c < titles.size(); ++c) {
            const QString v = c < values.size() ? values.at(c) : QString();
            if (!v.isEmpty())
                worksheet_write_string(sheet, r, lxw_col_t(c), v.toUtf8().constData(), cell);
        }
        ++r;
    }
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR)
        return Status::failure(QStringLiteral("写入文件失败：") + QString::fromUtf8(lxw_strerror(e)));
    return {};
}

Result<QList<QStringList>> readXlsxCells(const QString& fileName)
{
    auto cells = sheetformats::readXlsx(fileName, 0, std::numeric_limits<int>::max());
    if (!cells)
        return Result<QList<QStringList>>::failure(cells.error());
    return std::move(cells).value().rows;
}

} // namespace qsn

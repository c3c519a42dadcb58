#include "sheets/XlsxWriter.h"

#include "common/TextWidth.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>

namespace qsn {

namespace {

QByteArray zipEntry(zip_t* z, const char* name, bool& found)
{
    found = false;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) != 0)
        return {};
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f)
        return {};
    QByteArray data(qsizetype(st.size), '\0');
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (n < 0)
        return {};
    data.resize(qsizetype(n));
    found = true;
    return data;
}

// "B12" → column 1 (0-based).
int columnOf(QStringView ref)
{
    int c = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter())
            break;
        c = c * 26 + (ch.toUpper().unicode() - 'A' + 1);
    }
    return c - 1;
}

} // namespace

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
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &err);
    if (!z)
        return Result<QList<QStringList>>::failure(QStringLiteral("无法打开文件") + fileName);
    bool found = false;
    QStringList shared;
    const QByteArray sst = zipEntry(z, "xl/sharedStrings.xml", found);
    if (found) {
        QXmlStreamReader x(sst);
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared << current;
                inSi = false;
            }
        }
    }
    const QByteArray sheet = zipEntry(z, "xl/worksheets/sheet1.xml", found);
    zip_close(z);
    if (!found)
        return Result<QList<QStringList>>::failure(QStringLiteral("文件中没有工作表"));
    QList<QStringList> rows;
    QXmlStreamReader x(sheet);
    QStringList row;
    QString type;
    int column = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            row.clear();
        } else if (x.isEndElement() && x.name() == QLatin1String("row")) {
            rows << row;
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            type = x.attributes().value(QLatin1String("t")).toString();
            column = columnOf(x.attributes().value(QLatin1String("r")));
            while (row.size() < column)
                row << QString();
        } else if (x.isStartElement() && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
            const QString v = x.readElementText();
            const QString value = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
            while (row.size() <= column)
                row << QString();
            row[column] = value;
        }
    }
    if (x.hasError())
        return Result<QList<QStringList>>::failure(x.errorString());
    return rows;
}

} // namespace qsn

/*
 * Writes a table as CSV or .xlsx through the TableFileWriter interface, and open picks the
 * implementation and starts it. The CSV writer encodes each line into a byte buffer and flushes it
 * to a QSaveFile, which replaces the target only on commit. The xlsx writer streams rows through
 * libxlsxwriter into a ".part" file and renames it over the target in finish. It holds back the
 * first 1000 rows to size the columns, then starts a new sheet each time the row limit is reached.
 * Each writer's destructor calls cancel, so an unfinished or failed writer discards its partial
 * output.
 */
#include "core/sheets/TableFileWriter.h"
#include "core/sheets/FormatLibraries.h"

#include "core/common/TextWidth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>


#include <algorithm>
#include <cstdio>

namespace qsn {

namespace {

QString writeError(const QString& fileName, const QString& why)
{
    return QStringLiteral("无法写入文件") + fileName + QStringLiteral("：") + why;
}

class CsvTableWriter final : public TableFileWriter
{
public:
    CsvTableWriter(const QString& fileName, CsvWriter::Encoding encoding)
        : m_file(fileName), m_fileName(fileName), m_encoder("GB18030"), m_utf8(encoding == CsvWriter::Encoding::Utf8WithBom)
    {}
    ~CsvTableWriter() override { cancel(); }

    Status start(const QStringList& titles)
    {
        if (!m_utf8 && !m_encoder.isValid())
            return Status::failure(QStringLiteral("系统不支持 GB18030 编码"));
        if (!m_file.open(QIODevice::WriteOnly))
            return Status::failure(writeError(m_fileName, m_file.errorString()));
        // The UTF-8 byte order mark goes first into the buffer, so it is written before the title
        // line.
        if (m_utf8)
            m_buffer = QByteArray("\xEF\xBB\xBF");
        append(CsvWriter::line(titles, true));
        return {};
    }
    Status addRow(const QStringList& values) override
    {
        append(CsvWriter::line(values));
        // Bytes are written once the buffer passes 262144 bytes (1 << 18), so memory stays bounded
        // for any row count.
        return m_buffer.size() > (1 << 18) ? flush() : Status();
    }
    Status finish() override
    {
        if (Status s = flush(); !s)
            return s;
        // After a commit the file is no longer open, so the destructor's cancel does nothing to
        // the finished file.
        if (!m_file.commit())
            return Status::failure(writeError(m_fileName, m_file.errorString()));
        return {};
    }
    void cancel() override
    {
        if (m_file.isOpen())
            m_file.cancelWriting();
    }

private:
    void append(const QString& line)
    {
        // Every line, the title line included, ends in CR LF.
        const QString text = line + QStringLiteral("\r\n");
        m_buffer += m_utf8 ? text.toUtf8() : QByteArray(m_encoder.encode(text));
    }
    Status flush()
    {
        // A short write counts as failure. The buffer is kept, and the file is cancelled later by
        // cancel or the destructor.
        if (m_file.write(m_buffer) != m_buffer.size())
            return Status::failure(writeError(m_fileName, m_file.errorString()));
        m_buffer.clear();
        return {};
    }

    QSaveFile m_file;
    QString m_fileName;
    QStringEncoder m_encoder;
    bool m_utf8;
    QByteArray m_buffer;
};

class XlsxTableWriter final : public TableFileWriter
{
public:
    // sheetRows is clamped to 1 … rowsPerSheet, so 0 gives one row per sheet.
    XlsxTableWriter(const QString& fileName, const QString& sheetTitle, const QStringList& titles, qint64 sheetRows)
        : m_fileName(fileName), m_titles(titles), m_sheetRows(qBound<qint64>(1, sheetRows, rowsPerSheet))
    {
        // Sheet names may not hold []:*?/\ and are at most 31 characters.
        QString name = sheetTitle;
        for (QChar bad : QStringLiteral("[]:*?/\\"))
            name.replace(bad, QLatin1Char('_'));
        // The name is only cleaned here; it is cut to length in newSheet, where the sheet number
        // is added.
        m_sheetName = name.trimmed().isEmpty() ? QStringLiteral("Sheet1") : name.trimmed();
    }
    ~XlsxTableWriter() override { cancel(); }

    Status start()
    {
        // Written beside the target and renamed over it at the end, so that a failed or cancelled export leaves
        // nothing half-written under the chosen name.
        QString moduleError;
        if (!formatLibraries(&moduleError))
            return Status::failure(writeError(m_fileName, moduleError));
        m_partName = m_fileName + QStringLiteral(".part");
        // A stale ".part" file from an earlier run is removed first.
        QFile::remove(m_partName);
        const QByteArray path = QFile::encodeName(m_partName);
        const QByteArray tmp = QFile::encodeName(QDir::tempPath());
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE; // rows go straight to disk
        options.tmpdir = const_cast<char*>(tmp.constData());
        m_book = formats().workbook_new_opt(path.constData(), &options);
        if (!m_book)
            return Status::failure(writeError(m_fileName, QStringLiteral("无法创建工作簿")));
        m_head = formats().workbook_add_format(m_book);
        formats().format_set_bold(m_head);
        formats().format_set_font_size(m_head, 9);
        m_cell = formats().workbook_add_format(m_book);
        formats().format_set_font_size(m_cell, 9);
        // Every data cell gets text format ("@"), so digit strings such as phone numbers stay
        // text.
        formats().format_set_num_format(m_cell, "@");
        return {};
    }
    Status addRow(const QStringList& values) override
    {
        // The first rows are held back to size the columns, which a streamed sheet needs before its first row.
        if (!m_sheet) {
            m_pending.append(values);
            // The 1000th held-back row starts the sheet; every later row is written at once.
            return m_pending.size() >= 1000 ? startSheet() : Status();
        }
        return writeRow(values);
    }
    Status finish() override
    {
        // An export of fewer than 1000 rows, or of none, is sized and written here; zero rows
        // still yield a sheet holding only titles.
        if (!m_sheet) {
            if (Status s = startSheet(); !s)
                return s;
        }
        // m_book is cleared before closing, so a later cancel (or the destructor) neither closes
        // it twice nor deletes the file.
        lxw_workbook* book = std::exchange(m_book, nullptr);
        const lxw_error e = formats().workbook_close(book);
        if (e != LXW_NO_ERROR) {
            QFile::remove(m_partName);
            return Status::failure(writeError(m_fileName, QString::fromUtf8(formats().lxw_strerror(e))));
        }
        // Only after a successful close is the part file renamed to the chosen name. If the rename
        // fails, the part file is removed and the target is left as it was.
        if (std::rename(QFile::encodeName(m_partName).constData(), QFile::encodeName(m_fileName).constData()) != 0) {
            QFile::remove(m_partName);
            return Status::failure(writeError(m_fileName, QStringLiteral("无法替换文件")));
        }
        return {};
    }
    void cancel() override
    {
        if (!m_book)
            return;
        // Closing writes the part file, which is then deleted.
        formats().workbook_close(std::exchange(m_book, nullptr));
        QFile::remove(m_partName);
    }

private:
    Status startSheet()
    {
        // Widths start at 4, and each cell raises its column to at most 60. A 2-wide title gives
        // 4, and an 80-wide cell gives 60. Values in columns past the titles are ignored.
        m_widths = QList<int>(m_titles.size(), 4);
        auto measure = [&](const QStringList& values) {
            for (int c = 0; c < m_titles.size() && c < values.size(); ++c)
                m_widths[c] = std::max(m_widths[c], int(std::min<qsizetype>(textWidth(values.at(c)), 60)));
        };
        measure(m_titles);
        for (const QStringList& r : std::as_const(m_pending))
            measure(r);
        if (Status s = newSheet(); !s)
            return s;
        // The held rows are moved out, so the buffer is empty once the sheet has started.
        const QList<QStringList> pending = std::exchange(m_pending, {});
        for (const QStringList& r : pending) {
            if (Status s = writeRow(r); !s)
                return s;
        }
        return {};
    }
    Status newSheet()
    {
        ++m_sheets;
        // Later sheets take at most 24 characters plus " (n)", so "(2)" fits within the
        // 31-character limit.
        const QString name = m_sheets == 1 ? m_sheetName.left(31)
                                           : m_sheetName.left(24) + QStringLiteral(" (%1)").arg(m_sheets);
        m_sheet = formats().workbook_add_worksheet(m_book, name.toUtf8().constData());
        if (!m_sheet)
            return Status::failure(writeError(m_fileName, QStringLiteral("无法添加工作表")));
        for (int c = 0; c < m_titles.size(); ++c)
            formats().worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), m_widths.at(c) + 2, m_cell);
        for (int c = 0; c < m_titles.size(); ++c)
            formats().worksheet_write_string(m_sheet, 0, lxw_col_t(c), m_titles.at(c).toUtf8().constData(), m_head);
        // Row 0 holds the titles; writeRow increments m_row before writing, so data starts at row
        // 1.
        m_row = 0;
        return {};
    }
    Status writeRow(const QStringList& values)
    {
        // When sheetRows is 2, rows 1 and 2 fill the first sheet, and the third goes to row 1 of a
        // new sheet with the titles repeated.
        if (m_row >= m_sheetRows) {
            if (Status s = newSheet(); !s)
                return s;
        }
        ++m_row;
        for (int c = 0; c < m_titles.size(); ++c) {
            const QString v = c < values.size() ? values.at(c) : QString();
            // Empty cells are skipped, and values past the title count are never written.
            if (v.isEmpty())
                continue;
            const lxw_error e = formats().worksheet_write_string(m_sheet, lxw_row_t(m_row), lxw_col_t(c), v.toUtf8().constData(), m_cell);
            if (e != LXW_NO_ERROR)
                return Status::failure(writeError(m_fileName, QString::fromUtf8(formats().lxw_strerror(e))));
        }
        return {};
    }

    QString m_fileName, m_partName, m_sheetName;
    QStringList m_titles;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_head = nullptr;
    lxw_format* m_cell = nullptr;
    QList<QStringList> m_pending;
    QList<int> m_widths;
    qint64 m_sheetRows;
    qint64 m_row = 0;
    int m_sheets = 0;
};

} // namespace

Result<std::unique_ptr<TableFileWriter>> TableFileWriter::open(const QString& fileName, Format format,
                                                               const QStringList& titles, const QString& sheetTitle,
                                                               CsvWriter::Encoding encoding, qint64 sheetRows)
{
    using R = Result<std::unique_ptr<TableFileWriter>>;
    if (format == Format::Csv) {
        auto w = std::make_unique<CsvTableWriter>(fileName, encoding);
        // If start fails, the writer is destroyed on return and its cancel discards any part file
        // or open save file.
        if (Status s = w->start(titles); !s)
            return R::failure(s.error());
        return R(std::move(w));
    }
    auto w = std::make_unique<XlsxTableWriter>(fileName, sheetTitle, titles, sheetRows);
    if (Status s = w->start(); !s)
        return R::failure(s.error());
    return R(std::move(w));
}

Status TableFileWriter::writeAll(const QString& fileName, Format format, const QStringList& titles,
                                 const QList<QStringList>& rows, const QString& sheetTitle, CsvWriter::Encoding encoding)
{
    auto writer = open(fileName, format, titles, sheetTitle, encoding);
    if (!writer)
        return Status::failure(writer.error());
    for (const QStringList& r : rows) {
        // Returning on a failed row destroys the writer unfinished, so the target file stays as it
        // was.
        if (Status s = writer.value()->addRow(r); !s)
            return s;
    }
    return writer.value()->finish();
}

} // namespace qsn

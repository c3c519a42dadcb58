/*
 * Implements the history command. It builds a HistoryFilter from the options and opens the main
 * database under one connection name. Depending on the options, it then prints a one-line JSON
 * summary, streams the matching rows into a CSV or Excel file, or prints each row as a JSON line.
 * historyCommand sets the data folder before run opens the database, and closes the connection
 * after run returns on every path.
 */
#include "HistoryCommand.h"

#include "CliSupport.h"

#include "core/common/AppRoot.h"
#include "core/records/HistoryQuery.h"
#include "core/sheets/CsvWriter.h"
#include "core/sheets/TableFileWriter.h"
#include "core/storage/Database.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>

namespace qsn::cli {

namespace {

const QString kConnection = QStringLiteral("cli-history");

// A missing option leaves out untouched and succeeds. Only text that is present but is not a valid
// yyyy-MM-dd date, such as one with a month of 13, fails.
bool readDate(const QStringList& args, const QString& name, std::optional<QDate>& out, QTextStream& err)
{
    const QString text = optionValue(args, name);
    if (text.isEmpty())
        return true;
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        err << "日期格式不对(应为 YYYY-MM-DD): " << text << "\n";
        return false;
    }
    out = d;
    return true;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    HistoryFilter f;
    f.receiver = optionValue(args, QStringLiteral("--receiver"));
    f.sender = optionValue(args, QStringLiteral("--sender"));
    f.number = optionValue(args, QStringLiteral("--number"));
    f.exact = args.contains(QStringLiteral("--exact"));
    f.field = optionValue(args, QStringLiteral("--field"));
    f.keyword = optionValue(args, QStringLiteral("--keyword"));
    f.keywordEqual = args.contains(QStringLiteral("--equal"));
    if (!readDate(args, QStringLiteral("--from"), f.from, err) || !readDate(args, QStringLiteral("--to"), f.to, err))
        return 2;
    // A keyword given without --field searches the first of the keyword fields. A blank keyword
    // leaves the field unset.
    if (!f.keyword.trimmed().isEmpty() && f.field.isEmpty())
        f.field = HistoryQuery::keywordFields().first();
    // Filter problems count as usage errors (exit 2) and are found before the database is opened.
    if (const QString problem = HistoryQuery::check(f); !problem.isEmpty()) {
        err << problem << "\n";
        return 2;
    }
    auto db = Database::openMain(kConnection);
    if (!db) {
        err << "数据库打开失败: " << db.error() << "\n";
        return 1;
    }
    const HistoryQuery history(kConnection);
    // --summary wins over --csv and --xlsx when both are given, because this branch returns first.
    if (args.contains(QStringLiteral("--summary"))) {
        auto s = history.summary(f);
        if (!s) {
            err << "数据库查询失败: " << s.error() << "\n";
            return 1;
        }
        out << QJsonDocument(QJsonObject{{QStringLiteral("count"), s.value().listed},
                                         {QStringLiteral("total"), s.value().total},
                                         {QStringLiteral("sum"), s.value().sumText()}})
                   .toJson(QJsonDocument::Compact)
            << "\n";
        return 0;
    }
    const QString csv = optionValue(args, QStringLiteral("--csv"));
    const QString xlsx = optionValue(args, QStringLiteral("--xlsx"));
    if (!csv.isEmpty() || !xlsx.isEmpty()) {
        // Rows go to the file as they are read, as the history window exports them.
        const QStringList titles = HistoryQuery::columnNames();
        const auto encoding = args.contains(QStringLiteral("--utf8")) ? CsvWriter::Encoding::Utf8WithBom
                                                                       : CsvWriter::Encoding::Gb18030;
        // When both --csv and --xlsx are given, only the Excel file is written and --csv is
        // ignored. The encoding is taken from --utf8 either way.
        auto writer = TableFileWriter::open(xlsx.isEmpty() ? csv : xlsx,
                                            xlsx.isEmpty() ? TableFileWriter::Format::Csv : TableFileWriter::Format::Xlsx,
                                            titles, QStringLiteral("快递单历史开票"), encoding);
        if (!writer) {
            err << writer.error() << "\n";
            return 1;
        }
        qint64 written = 0;
        Status failed;
        // The callback stops the walk by returning false on the first row the writer rejects.
        // written counts only the rows that were accepted.
        const Status walked = history.walk(f, titles, [&](const QStringList& values) {
            failed = writer.value()->addRow(values);
            written += failed.ok() ? 1 : 0;
            return failed.ok();
        });
        // A walk error takes precedence over a row error, and finish is called only when neither
        // occurred.
        Status s = !walked ? walked : failed;
        if (s.ok())
            s = writer.value()->finish();
        if (!s.ok()) {
            err << s.error() << "\n";
            return 1;
        }
        // Only the row count goes to out, since the rows themselves are in the file.
        out << written << "\n";
        return 0;
    }
    auto q = history.rows(f);
    if (!q) {
        err << "数据库查询失败: " << q.error() << "\n";
        return 1;
    }
    while (q.value().next())
        out << recordJsonLine(q.value().record(), QStringLiteral("流水号")) << "\n";
    return 0;
}

} // namespace

int historyCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString home = optionValue(args, QStringLiteral("--home"));
    if (!useDataFolder(home, err))
        return 1;
    const int rc = run(args, out, err);
    Database::close(kConnection);
    return rc;
}

} // namespace qsn::cli

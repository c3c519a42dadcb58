// One import run at full size: a 6,000-row .xlsx into the batch receiver list, duplicates tested on 全称, 联系人 and
// 电话 against 20,000 rows already in the list (every tenth sheet row is one of them), destination from the address.
//   build/bench/import/bench_import [rows] [existing] [repeats] [every]
// rows defaults to 6,000, existing to 20,000, repeats to 3; every N-th sheet row repeats a stored row (default 10;
// 1 makes every row a duplicate, each one logged).

#include "core/common/AppRoot.h"
#include "core/common/Prompter.h"
#include "core/sheets/MatchRules.h"
#include "core/sheets/SheetImport.h"
#include "core/sheets/SheetReader.h"
#include "core/storage/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

using namespace qsn;

namespace {

// One receiver's company, contact, phone and address; for i = 1234 these are 商行1234, 收件人1234,
// 13800001234 and 文三路234号113室.
QStringList person(int i)
{
    return {QStringLiteral("商行%1").arg(i), QStringLiteral("收件人%1").arg(i), QString::number(13800000000LL + i),
            QStringLiteral("浙江省杭州市西湖区文三路%1号%2室").arg(i % 500).arg(100 + i % 37)};
}

// Writes a sheet with a title row and then rows 1 to rows; every every-th row repeats a stored
// receiver and the rest are new ones.
bool writeXlsx(const QString& path, int rows, int existing, int every)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* s = workbook_add_worksheet(book, "订单");
    const char* titles[] = {"公司名称", "收货人", "联系电话", "收货地址", "宝贝标题", "数量", "买家留言"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(s, 0, lxw_col_t(c), titles[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        // Stored receivers are person(0) to person(existing - 1), so with existing 20000 and every
        // 10, row 30 repeats person(30) while row 31 becomes person(20031), which is not stored.
        const QStringList p = person(r % every == 0 ? r % existing : existing + r);
        worksheet_write_string(s, lxw_row_t(r), 0, p[0].toUtf8().constData(), nullptr);
        worksheet_write_string(s, lxw_row_t(r), 1, p[1].toUtf8().constData(), nullptr);
        // The phone is stored as a number, as spreadsheets often hold it; an 11-digit value is
        // held exactly by a double.
        worksheet_write_number(s, lxw_row_t(r), 2, p[2].toDouble(), nullptr);
        worksheet_write_string(s, lxw_row_t(r), 3, p[3].toUtf8().constData(), nullptr);
        worksheet_write_string(s, lxw_row_t(r), 4, "衬衫", nullptr);
        // The quantity runs 1 to 3, and every fourth row carries a buyer message.
        worksheet_write_number(s, lxw_row_t(r), 5, 1 + r % 3, nullptr);
        if (r % 4 == 0)
            worksheet_write_string(s, lxw_row_t(r), 6, "周末送货", nullptr);
    }
    // Success depends on the workbook closing, which is when the file is written.
    return workbook_close(book) == LXW_NO_ERROR;
}

// Stores person(0) to person(existing - 1) in one transaction, so imported rows have these to be
// judged against as duplicates.
bool fillReceivers(const QSqlDatabase& db, int existing)
{
    QSqlDatabase d = db;
    if (!d.transaction())
        return false;
    QSqlQuery q(d);
    q.prepare(QStringLiteral("INSERT INTO ReceiverList (全称, 联系人, 电话, 地址) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < existing; ++i) {
        const QStringList p = person(i);
        for (int c = 0; c < 4; ++c)
            q.bindValue(c, p[c]);
        // The first failed insert returns false without committing.
        if (!q.exec())
            return false;
    }
    return d.commit();
}

// Goes on at every question, as a user importing the whole file would.
class GoOnPrompter final : public Prompter
{
public:
    // Messages are dropped, so a run never waits for a user.
    void message(const QString&, const QString&, Icon) override {}
    bool ask(const QString&, const QString&) override { return true; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Yes; }
    // A request for input gets no text.
    std::optional<QString> input(const QString&, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Each count argument is at least 1; every = 1 makes every sheet row a repeat of a stored
    // receiver.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 6000;
    const int existing = argc > 2 ? std::max(1, atoi(argv[2])) : 20000;
    const int repeats = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    const int every = argc > 4 ? std::max(1, atoi(argv[4])) : 10;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    AppRoot::setPath(dir.path());
    const QString xlsx = dir.filePath(QStringLiteral("orders.xlsx"));
    if (!writeXlsx(xlsx, rows, existing, every)) {
        std::fprintf(stderr, "could not write the sample file\n");
        return 1;
    }
    GoOnPrompter prompter;
    for (int i = 0; i < repeats; ++i) {
        // Each repeat starts from a fresh copy of the seed database, so every run imports against
        // the same stored rows.
        QFile::remove(AppRoot::databaseFile());
        if (!QFile::copy(QStringLiteral(QSN_SEED_DB), AppRoot::databaseFile()) ||
            !QFile::setPermissions(AppRoot::databaseFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            std::fprintf(stderr, "could not copy the shipped database\n");
            return 1;
        }
        // The work sits in a lambda so the connection handles are gone before the main connection
        // is closed.
        const int rc = [&] {
            auto db = Database::openMain();
            if (!db || !fillReceivers(db.value(), existing) || !MatchRules::ensureRules(db.value())) {
                std::fprintf(stderr, "could not prepare the database\n");
                return 1;
            }

            QElapsedTimer total;
            total.start();
            auto sheet = SheetReader::read(xlsx);
            if (!sheet) {
                std::fprintf(stderr, "read failed: %s\n", qPrintable(sheet.error()));
                return 1;
            }
            // The read time is taken apart from the total, which goes on to include the import.
            const qint64 readMs = total.elapsed();
            // The columns are bound automatically from the sheet's titles and the stored rules, as
            // a new import would do.
            const ColumnBinding binding = MatchRules::autoNewMatchProperty(
                MatchRules::listColumns(sheet->titles), MatchRules::LoadAllConstColumnPair(db.value()),
                ImportTarget::Receivers, false);
            ImportOptions options;
            // A row counts as a duplicate only when company name, contact and phone are all
            // tested.
            options.judgeRepeated = options.byName = options.byContactor = options.byPhone = true;
            options.bigAreaMode = BigAreaMode::Match;
            options.group = QStringLiteral("双十二");
            SheetImport run(db.value(), prompter);
            auto result = run.run(sheet.value(), binding, options);
            const qint64 ms = total.elapsed();
            if (!result) {
                std::fprintf(stderr, "import failed: %s\n", qPrintable(result.error()));
                return 1;
            }
            std::printf("run %d: %d rows against %d stored: read %lld ms, read+import %lld ms "
                        "(imported %d, duplicates %d, skipped %d)\n",
                        i + 1, rows, existing, readMs, ms, result->imported, result->duplicates, result->skipped);
            return 0;
        }();
        Database::close(Database::mainConnection);
        if (rc != 0)
            return rc;
    }
    return 0;
}

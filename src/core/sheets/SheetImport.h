#pragma once

#include "core/common/Prompter.h"
#include "core/common/Result.h"
#include "core/sheets/MatchRules.h"
#include "core/sheets/SheetReader.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace qsn {

class ConfigStore;

// How the destination text (大头笔) of a batch-list row is made.
enum class BigAreaMode {
    Match,  // found in the address by the address splitter ("MATCH")
    Merge,  // province, city and district joined ("MERGE")
    Import, // taken from its own column ("DEFINE3")
};

struct ImportOptions
{
    ImportTarget target = ImportTarget::Receivers;
    // The group of every row when no group column is bound; "全部分组" stands for no group.
    QString group;

    bool judgeRepeated = false; // duplicate test on
    bool byName = false;        // same 全称
    bool byContactor = false;   // same 联系人
    bool byPhone = false;       // same 电话
    bool askPerDuplicate = false;

    // Batch list only.
    QString goodsPrefix;
    bool orderIdOn = false;
    bool memberIdOn = false;
    BigAreaMode bigAreaMode = BigAreaMode::Match;

    // Address book only: the unit type of every row (empty: 收件单位) when fixed, else read from its column.
    bool accTypeFixed = false;
    QString accType;

    // For the log: the file and sheet the rows come from.
    QString fileName;
    QString sheetName;

    // The options the import dialog opens with: the batch list's (duplicate test off) or the address book's
    // (duplicates by 全称, 联系人 and 电话, skipped without asking), with the stored goods prefix, destination rule
    // and remark switches.
    static ImportOptions defaults(ImportTarget target, const ConfigStore& config);
    // Stores the destination rule and the goods prefix ("Def3ImportFrom", "物品前缀").
    static bool saveRule(ConfigStore& config, BigAreaMode mode, const QString& goodsPrefix);
    static QString modeKey(BigAreaMode mode);
};

struct ImportProgress
{
    int total = 0;     // data rows of this run
    int processed = 0; // rows done so far
    int skipped = 0;   // of those, skipped (empty or duplicate)
};

// A batch-list row whose destination was found in its address, for the result check.
struct MatchedDestination
{
    qint64 id = 0;
    QString bigArea;
    QString address;
};

struct ImportResult
{
    int read = 0;           // data rows looked at
    int imported = 0;       // rows inserted
    int duplicates = 0;     // rows skipped as duplicates
    int skipped = 0;        // rows skipped as empty
    bool cancelled = false; // ended early by the user (stop, or No to continuing after many skipped rows)
    int firstLeftOut = 0;   // sheet rows beyond the limit that were not imported (0: none)
    int lastLeftOut = 0;
    QString finishText; // the summary shown and logged
    QList<MatchedDestination> matched;
};

// One import run (the 开始导入 command): the rows of a sheet go into the batch receiver list or the address book,
// in one transaction. Empty rows and duplicates are skipped and logged; questions go through the Prompter.
// A database error stops the run and undoes all of it; the log names the row.
class SheetImport final
{
public:
    static constexpr int maxRows = SheetReader::maxDataRows; // rows with content; blank rows count for nothing
    static constexpr int refreshEvery = 10;
    static constexpr int firstSkipLimit = 100;

    SheetImport(QSqlDatabase db, Prompter& prompter);

    // Called every refreshEvery rows; returning true asks whether to stop.
    void setProgressHandler(std::function<bool(const ImportProgress&)> handler) { m_progress = std::move(handler); }
    // The log file; default ImportLog.txt in the program folder.
    void setLogFile(const QString& path) { m_logFile = path; }
    static QString defaultLogFile();

    // Fails (with the message to show) when 全称, 联系人 and 地址 are all unbound (nothing written), or when the
    // database fails (everything of the run undone). A user who declines a run without duplicate criteria gets a
    // cancelled result with nothing read.
    Result<ImportResult> run(const Sheet& sheet, const ColumnBinding& binding, const ImportOptions& options);

    // The destination text of a row by the chosen rule (pure, for tests and the dialog's preview).
    static QString bigAreaText(BigAreaMode mode, const QString& province, const QString& city, const QString& district,
                               const QString& address, const QString& column);

    static QString allGroups() { return QStringLiteral("全部分组"); }
    // The group names the group box offers: the batch list's groups, or the address book's without 默认寄件人;
    // 全部分组 added when missing.
    static QStringList groupNames(const QSqlDatabase& db, ImportTarget target);

private:
    QSqlDatabase m_db;
    Prompter& m_prompter;
    QString m_logFile;
    std::function<bool(const ImportProgress&)> m_progress;
};

} // namespace qsn

#pragma once

#include "core/common/Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace qsn {

// What one upgrade run did.
struct UpgradeReport
{
    QString from;                  // the stored version before the run
    QString to;                    // the stored version after it
    QStringList steps;             // the steps that ran to the end, in order ("A", "B", "C", "D")
    bool refused = false;          // a version too old for the ladder: nothing was changed
    QString failedStep;            // the step that failed and was rolled back; empty when none failed
    QString error;                 // the message for the user when refused or failed
    bool regionSyncNeeded = false; // fewer than 10 town lists: the region table should be synchronised

    bool ok() const { return !refused && failedStep.isEmpty(); }
    // Whether the stored version is the program's after the run.
    bool current() const;
};

// Brings an older database up to the program's version, step by step:
//   A  9.2.7 … 9.3.1  -> 9.3.5   columns of items, catalogue, bill types, receiver list and history; catalogue rows
//   B  9.3.2 … 9.3.5  -> 10.0.1  customer code, town code, item id and alignment, destination code, rule table
//   C  10.0.1         -> 10.0.2  removes the old updater folder
//   D  10.0.1 … 10.0.16 -> 10.0.17  everything today's schema has that older files lack (tables, columns, indexes,
//                                   the history's search index and the import rules)
// Versions 9.2, 9.25 and 9.2.5 are refused. Each step runs in one transaction and stores its target version last, so
// a step either happens completely or not at all; a failed step stops the run. Nothing is ever deleted from the
// user's data: columns and tables are only added, and stored values are rewritten only where a step says so.
class DatabaseUpgrade final
{
public:
    // Works on an open connection to the database (the program folder is AppRoot's).
    explicit DatabaseUpgrade(QString connectionName);

    // The program's three-part version, the one stored and compared.
    static QString programVersion();
    static bool isRefused(const QString& version);
    // The steps that would run for a stored version, in order; empty for a refused or unknown version and for the
    // program's own version.
    static QStringList plan(const QString& from);

    // The message for a refused version.
    static QString refusedMessage();
    // Why a database of this stored version is not upgraded: empty for a version the ladder brings up (or the
    // program's own); otherwise the message for an unreadable, refused, newer or unknown version. Such a database is
    // refused before anything is written to it or copied.
    static QString refusal(const QString& version);
    // -1, 0 or 1 as dotted version a is older than, the same as or newer than b (numbers compared part by part).
    static int compareVersions(const QString& a, const QString& b);
    // The second message after a failed step A or B (the version it started from + "升级到V…失败!"); empty otherwise.
    static QString stepFailureNotice(const UpgradeReport& report);

    // The database's version: configtable "version", else the key "version" of the program settings file. The
    // database's own value comes first, because it is the database that is upgraded.
    QString storedVersion() const;

    // Copies the database file to data/backup/epdata-<version>-<yyyyMMdd>.ini (a further "-2", "-3" … when that
    // name is taken; an existing copy is never replaced). Of the copies of one version the newest three are kept, so
    // that repeated attempts do not fill the disk. Returns the path of the copy.
    static Result<QString> backupDatabase(const QString& version);

    // Runs every step that applies to the stored version. Refused versions change nothing.
    UpgradeReport run();

    // ---- progress, for a window that shows it
    struct Progress
    {
        std::function<void(int maximum)> init;
        std::function<void(int n, const QString& text)> grow;
        std::function<void(const QString& version)> versionWritten; // a step committed and stored this version
        // Called every few hundredths of a second while a long statement runs (the search index over a long
        // history), so that a window can paint meanwhile. It must not use the database.
        std::function<void()> keepAlive;
    };
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // ---- test seam: called after every statement of a step with the step's name and the statement's number
    // (counting from 1); a failure makes the step fail there and roll back.
    using FaultHook = std::function<Status(const QString& step, int statement)>;
    void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }

private:
    Status stepA();
    Status stepB();
    Status stepC();
    Status stepD();
    Status runStep(const QString& name, const QString& target, const std::function<Status()>& work);
    Status checkpoint();
    Status addColumns(const QString& table, const QStringList& columns, const QString& typeWord, const QString& width);
    Status addColumn(const QString& table, const QString& column, const QString& typeWord, const QString& width);
    Status updateColumnValue(const QString& table, const QString& column, const QString& condition,
                             const QString& typeWord, const QString& value);
    Status addAutoNumberId(const QString& table);
    Status writeVersion(const QString& version);
    Status catchUpWithSchema();
    bool regionSyncNeeded() const;
    void grow(int n, const QString& text);
    QSqlDatabase db() const;

    QString m_connection;
    Progress m_progress;
    FaultHook m_faultHook;
    QString m_currentStep;
    int m_statement = 0;
};

} // namespace qsn

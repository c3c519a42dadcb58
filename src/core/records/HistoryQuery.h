#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QDate>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace qsn {

// The filters of the waybill history. Every text is trimmed; an empty one does not filter.
struct HistoryFilter
{
    QString number;   // 快递单号
    QString sender;   // 寄件单位 or 寄件联系人
    QString receiver; // 收件单位 or 收件联系人
    bool exact = false; // the three above: equal instead of containing
    std::optional<QDate> from, to; // 寄件日期 from the start of one day to the end of the other
    QString field;   // an entry of keywordFields(): one column, or several joined by "|"
    QString keyword; // searched in the columns of field
    bool keywordEqual = false;
    QString sortColumn = QStringLiteral("流水号"); // always descending
};

// The totals the history shows with its list.
struct HistorySummary
{
    qint64 listed = 0; // rows the filters let through
    qint64 total = 0;  // rows of the whole table
    double sum = 0;    // 总费用 of the listed rows, as numbers, rows without a value skipped
    QString sumText() const;
};

// Finds waybills of dataKDDTable. Typed texts are bound values (a typed % or _ is found literally); substring
// searches use the history's substring index and give exactly the rows a plain LIKE gives.
class HistoryQuery final
{
public:
    explicit HistoryQuery(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    // Every column of dataKDDTable, 流水号 first.
    static const QStringList& columnNames();
    // The keyword filter's column entries, as the history form lists them.
    static const QStringList& keywordFields();

    // An error when the filter cannot be run: an unknown keyword field or sort column, or a reversed date range
    // (the message the form shows: "日期选择有误:"…).
    static QString check(const HistoryFilter& filter);

    // The listed rows, newest first (by the sort column, descending), with the given columns (all when empty).
    // limit < 0 lists every row; offset skips rows (the list fetches as it scrolls).
    Result<QSqlQuery> rows(const HistoryFilter& filter, const QStringList& columns = {}, int limit = -1,
                           int offset = 0) const;
    Result<HistorySummary> summary(const HistoryFilter& filter) const;

    // The listing statement as it is run, with its values written in (shown to the user, never run).
    QString statementText(const HistoryFilter& filter) const;

    // Write-backs for the rows with these record ids, in one transaction: 备注, 总费用 or 对方已签收 only. Returns
    // how many rows changed.
    Result<int> setColumn(const QList<int>& ids, const QString& column, const QString& value) const;
    // Deletes, each in one transaction; they return how many rows were deleted.
    Result<int> deleteRows(const QList<int>& ids) const;
    Result<int> deleteListed(const HistoryFilter& filter) const;
    Result<int> deleteAll() const;

    // Every listed row in list order, with the given columns, read once as a stream (exports of any length): the
    // callback gets each row's values as texts and returns false to stop.
    Status walk(const HistoryFilter& filter, const QStringList& columns,
                const std::function<bool(const QStringList& values)>& row) const;

    // The same search without the index: what a plain LIKE statement gives (benchmarks and tests compare the two).
    Result<QSqlQuery> rowsWithoutIndex(const HistoryFilter& filter, const QStringList& columns = {}) const;

private:
    struct Where
    {
        QString sql; // " WHERE …" or empty
        QList<Binding> bindings;
    };
    Where where(const HistoryFilter& filter, bool useIndex) const;
    Result<QSqlQuery> select(const HistoryFilter& filter, const QStringList& columns, int limit, int offset,
                             bool useIndex, bool forwardOnly = false) const;

    QString m_connection;
};

} // namespace qsn

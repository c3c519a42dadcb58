#pragma once

#include <QString>
#include <QStringList>

namespace qsn::test {

// Older databases for the upgrade tests, made from a copy of the shipped one: what the upgrade adds after the given
// version is taken away again, and a few rows of the user's own are written.
//   "10.0.16": no batch journal, per-printer offsets, history date index, 对方已签收 or 识别号
//   "10.0.1":  as 10.0.16
//   "9.3.5":   also without 客户编码, 三级代码, DMTable.CheckTypeId, CKControl.Align, 大头笔, ReceiverList.快递单号,
//              the ZDSJRAREA catalogue row and the 大头笔 import rule; one large custom field 3 item; old layout
//              file names; tick boxes without sample texts
//   "9.2.8":   also without the columns step A adds, without the items' ID column, with the old enabled flag
//              (visiable) on two courier types, without the system catalogue rows and the import rule table, and
//              with catalogue codes in lower case
// An import rule edited by the user is kept in every version that has the rule table.
bool makeOldDatabase(const QString& path, const QString& version, QString* error = nullptr);

// The user's own rows (history, address book, receiver list, dictionaries, configuration other than the version and
// the spreadsheet option) of the database at path, in the columns the database at columnsOf has, as text, one line
// per row.
QStringList userRows(const QString& path, const QString& columnsOf);

// Every table's definition and rows (search index excluded), as text, for exact before/after comparisons.
QString dumpDatabase(const QString& path);

// The declared columns of a table, in order.
QStringList columnNames(const QString& path, const QString& table);

} // namespace qsn::test

#pragma once

// The readers of each file format behind SheetReader. Each returns all cells of one sheet as rows of texts.

#include "common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qsn::sheetformats {

using Cells = QList<QStringList>;

Result<QStringList> xlsxSheetNames(const QString& fileName);
Result<Cells> readXlsx(const QString& fileName, int sheetIndex);

Result<QStringList> xlsSheetNames(const QString& fileName);
Result<Cells> readXls(const QString& fileName, int sheetIndex);

// Text in UTF-8 (with or without BOM), UTF-16 with BOM, else GB18030.
QString decodeText(const QByteArray& bytes);
// RFC 4180 rows; the separator (comma, tab or semicolon) is the one the first line holds most often.
Cells parseDelimited(const QString& text);
Result<Cells> readCsv(const QString& fileName);

} // namespace qsn::sheetformats

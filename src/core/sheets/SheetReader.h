#pragma once

#include "core/common/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qsn {

// One sheet of a spreadsheet as texts: the first row gives the titles, the rest are the rows. A row may be shorter
// than the titles (its missing cells are empty), and an empty row stays in place so that row numbers match the file.
// A reader keeps at most maxDataRows rows that hold something; the rows past them are named, not kept.
struct Sheet
{
    QString name;
    QStringList titles;
    QList<QStringList> rows;
    int leftOutFirst = 0; // sheet row numbers (from 1) of the first and last row left out, and how many
    int leftOutLast = 0;
    int leftOutRows = 0;
};

// Reads .xlsx, .xls, .csv and .txt files (and .ods or .et through LibreOffice when it is installed). The type is
// judged by the extension; a file named .xlsx or .xls is read by what its first bytes show it to be (a zip, an
// .xls container or delimited text), because exported files are often misnamed. Cells come back as a spreadsheet shows
// them in General format: 13800138000 whole, 310012 without ".0", dates as yyyy-MM-dd, formulas by their last computed
// value.
class SheetReader final
{
public:
    static Result<QStringList> sheetNames(const QString& fileName);
    static Result<Sheet> read(const QString& fileName, int sheetIndex = 0);

    // All rows of the sheet, the title row included.
    static Result<QList<QStringList>> readCells(const QString& fileName, int sheetIndex = 0);

    // The most rows with content one import takes.
    static constexpr int maxDataRows = 6000;

    // The child program that reads .xls files (empty: qsnkdd-xlsread beside the running program), and how long it
    // may take before it is stopped; it also runs with a memory limit of 512 MB.
    static void setXlsReaderProgram(const QString& program, int timeoutMs = 45000);

    // The program that converts .ods and .et files to .xlsx; empty means soffice or libreoffice found on PATH.
    static void setConverterProgram(const QString& program);
    static void setConverterTimeoutMs(int ms);

    // A number as the General format shows it: integers whole up to 15 digits, else 15 significant digits.
    static QString generalNumberText(double value);
    // A spreadsheet date serial (days since 1899-12-30, or since 1904-01-01) as yyyy-MM-dd, with " HH:mm:ss" when
    // the time is wanted and not midnight; a time alone as HH:mm:ss.
    static QString serialDateText(double serial, bool date1904, bool withDate, bool withTime);
};

} // namespace qsn

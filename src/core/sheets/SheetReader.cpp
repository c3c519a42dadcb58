/*
 * Turns a spreadsheet file into rows of text. dispatch picks a reader (xlsx, xls or CSV) from the
 * extension, and for .xlsx or .xls names also from the file's first bytes. When the xls reader
 * fails, or the file is .ods or .et, it converts the file to .xlsx with LibreOffice in a temporary
 * folder and reads that copy. sheetNames, readCells and read all pass through dispatch. The
 * converter's path and timeout are file-level globals, changed by the setters and read on every
 * conversion. The number and date helpers format raw cell values the way the General format shows
 * them.
 */
#include "core/sheets/SheetReader.h"

#include "core/sheets/SheetFormats.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>

namespace qsn {

using namespace sheetformats;

namespace {

// Empty means search PATH; a set path is used only if it is executable, with no fallback to PATH.
QString g_converter;
int g_converterTimeoutMs = 120000;

const QString kSaveAs = QStringLiteral("请另存为 .xlsx、.xls 或 .csv 后再导入");

enum class Kind { Xlsx, Xls, Csv, Converted, Unknown };

// Goes only by the suffix, lowercased, so "A.XLSX" counts as Xlsx; any suffix not listed, or no
// suffix, is Unknown.
Kind kindOf(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("xlsm"))
        return Kind::Xlsx;
    if (ext == QLatin1String("xls"))
        return Kind::Xls;
    if (ext == QLatin1String("csv") || ext == QLatin1String("txt"))
        return Kind::Csv;
    if (ext == QLatin1String("ods") || ext == QLatin1String("et") || ext == QLatin1String("ett"))
        return Kind::Converted;
    return Kind::Unknown;
}

enum class Content { Zip, Ole2, Markup, Text, Other };

// Files are often saved under another extension than their format's: shops' platforms export delimited text or web
// pages named .xls, and a spreadsheet program keeps the extension the user typed. The first bytes tell them apart.
Content contentOf(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return Content::Other;
    // 4096 bytes are enough for the signatures and the NUL and control-character tests. An
    // unreadable or empty file falls to Other, and the caller then reads it by its extension.
    const QByteArray head = f.read(4096);
    if (head.startsWith("PK\x03\x04"))
        return Content::Zip;
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return Content::Ole2;
    if (head.isEmpty() || head.contains('\0'))
        return Content::Other;
    // Only the first 256 bytes are decoded and trimmed, so leading whitespace or blank lines
    // before a '<' still count as markup.
    const QString start = sheetformats::decodeText(head.left(256)).trimmed();
    if (start.startsWith(u'<'))
        return Content::Markup;
    // Text with no control characters but line breaks and tabs
    for (char c : head)
        if (uchar(c) < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return Content::Other;
    return Content::Text;
}

QString converterProgram()
{
    if (!g_converter.isEmpty())
        return QFileInfo(g_converter).isExecutable() ? g_converter : QString();
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

// Converts an .ods or .et file to .xlsx in dir with LibreOffice; returns the new file's path.
Result<QString> convertToXlsx(const QString& fileName, const QTemporaryDir& dir)
{
    const QString ext = QFileInfo(fileName).suffix();
    const QString program = converterProgram();
    if (program.isEmpty())
        return Result<QString>::failure(
            QStringLiteral("读取 .%1 文件需要安装 LibreOffice，%2").arg(ext.toLower(), kSaveAs));
    if (!dir.isValid())
        return Result<QString>::failure(QStringLiteral("无法建立临时文件夹，%1").arg(kSaveAs));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A profile of its own, so that a LibreOffice the user has open does not take the job over and return at once.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    // The file is passed as an absolute path because the child's working folder is not set here.
    p.start(program, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                      QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), dir.path(),
                      QFileInfo(fileName).absoluteFilePath()});
    if (!p.waitForStarted(10000))
        return Result<QString>::failure(QStringLiteral("无法启动 LibreOffice 转换 .%1 文件，%2").arg(ext, kSaveAs));
    // On timeout the child is killed and given 2 seconds to exit, so the temporary folder is not
    // removed while it still writes there.
    if (!p.waitForFinished(g_converterTimeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return Result<QString>::failure(QStringLiteral("LibreOffice 转换 .%1 文件超时，%2").arg(ext, kSaveAs));
    }
    // LibreOffice names its output after the input's complete base name, so "a.b.ods" becomes
    // "a.b.xlsx" in dir. A nonzero exit code or a missing file fails the conversion.
    const QString out = dir.filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".xlsx"));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo::exists(out))
        return Result<QString>::failure(
            QStringLiteral("LibreOffice 未能转换文件“%1”，%2").arg(QFileInfo(fileName).fileName(), kSaveAs));
    return out;
}

template <typename T, typename XlsxFn, typename XlsFn, typename CsvFn>
Result<T> dispatch(const QString& fileName, XlsxFn xlsx, XlsFn xls, CsvFn csv)
{
    // Folders and missing paths fail here, before the extension is looked at.
    if (!QFileInfo(fileName).isFile())
        return Result<T>::failure(QStringLiteral("文件“%1”不存在").arg(fileName));
    const Kind byName = kindOf(fileName);
    switch (byName) {
    case Kind::Unknown:
        return Result<T>::failure(
            QStringLiteral("无法识别的文件类型“%1”，%2").arg(QFileInfo(fileName).fileName(), kSaveAs));
    case Kind::Csv:
        return csv(fileName);
    case Kind::Xlsx:
    case Kind::Xls:
        switch (contentOf(fileName)) {
        case Content::Zip:
            return xlsx(fileName);
        case Content::Ole2: {
            auto direct = xls(fileName);
            // A successful direct read wins, so a genuine .xls never starts LibreOffice.
            if (direct)
                return direct;
            // An .xlsx with a password is stored in the same container as an .xls.
            if (byName == Kind::Xlsx)
                return Result<T>::failure(QStringLiteral("文件“%1”设有密码或已损坏，请在表格程序中取消密码后再导入")
                                              .arg(QFileInfo(fileName).fileName()));
            // What libfreexl cannot read, LibreOffice often can.
            if (converterProgram().isEmpty())
                return direct;
            // The temporary folder lives until this case returns, so the converted file is read
            // before it is deleted. A failed conversion falls back to the xls reader's error.
            QTemporaryDir dir;
            auto converted = convertToXlsx(fileName, dir);
            return converted ? xlsx(converted.value()) : direct;
        }
        case Content::Text:
            return csv(fileName);
        case Content::Markup:
            return Result<T>::failure(
                QStringLiteral("文件“%1”是网页或 XML 格式的表格，%2").arg(QFileInfo(fileName).fileName(), kSaveAs));
        case Content::Other:
            break;
        }
        // Content::Other (unreadable, or binary that matches no signature) is handed to the reader
        // the extension names, which reports its own error.
        return byName == Kind::Xls ? xls(fileName) : xlsx(fileName);
    case Kind::Converted: {
        // WPS saves many .et files in the .xls format; those need no conversion.
        if (contentOf(fileName) == Content::Ole2) {
            auto direct = xls(fileName);
            if (direct)
                return direct;
        }
        QTemporaryDir dir;
        auto converted = convertToXlsx(fileName, dir);
        if (!converted)
            return Result<T>::failure(converted.error());
        return xlsx(converted.value());
    }
    }
    return Result<T>::failure(kSaveAs);
}

Result<QStringList> csvSheetName(const QString& fileName)
{
    // A text file has one sheet, named after the file without its extension.
    return QStringList{QFileInfo(fileName).completeBaseName()};
}

Result<SheetCells> readCsvSheet(const QString& fileName, int sheetIndex)
{
    if (sheetIndex != 0)
        return Result<SheetCells>::failure(QStringLiteral("文本文件只有一张表"));
    return readCsv(fileName);
}

Result<Sheet> makeSheet(const Result<QStringList>& names, Result<SheetCells> cells, int sheetIndex)
{
    if (!names)
        return Result<Sheet>::failure(names.error());
    if (!cells)
        return Result<Sheet>::failure(cells.error());
    SheetCells c = std::move(cells).value();
    Sheet sheet;
    // QList::value gives an empty name when sheetIndex is past the names; the cells reader reports
    // its own error for such an index first.
    sheet.name = names->value(sheetIndex);
    sheet.rows = std::move(c.rows);
    sheet.leftOutFirst = c.leftOutFirst;
    sheet.leftOutLast = c.leftOutLast;
    sheet.leftOutRows = c.leftOutRows;
    // The first row becomes the titles even when it is empty. A sheet with no rows keeps empty
    // titles and rows.
    if (!sheet.rows.isEmpty())
        sheet.titles = sheet.rows.takeFirst();
    return sheet;
}

Result<Cells> cellsOnly(Result<SheetCells> cells)
{
    if (!cells)
        return Result<Cells>::failure(cells.error());
    // The left-out row counts are dropped; only the rows are kept.
    return std::move(cells).value().rows;
}

} // namespace

Result<QStringList> SheetReader::sheetNames(const QString& fileName)
{
    // Names also go through dispatch, so listing the sheets of an .ods or .et file already runs a
    // conversion.
    return dispatch<QStringList>(fileName, xlsxSheetNames, xlsSheetNames, csvSheetName);
}

Result<QList<QStringList>> SheetReader::readCells(const QString& fileName, int sheetIndex)
{
    using Cells = QList<QStringList>;
    // Unlike read, the first row is not taken off as titles.
    return dispatch<Cells>(
        fileName, [sheetIndex](const QString& f) { return cellsOnly(readXlsx(f, sheetIndex)); },
        [sheetIndex](const QString& f) { return cellsOnly(readXls(f, sheetIndex)); },
        [sheetIndex](const QString& f) { return cellsOnly(readCsvSheet(f, sheetIndex)); });
}

Result<Sheet> SheetReader::read(const QString& fileName, int sheetIndex)
{
    // One dispatch for names and cells, so that a file that needs converting is converted once.
    return dispatch<Sheet>(
        fileName,
        [sheetIndex](const QString& f) { return makeSheet(xlsxSheetNames(f), readXlsx(f, sheetIndex), sheetIndex); },
        [sheetIndex](const QString& f) { return makeSheet(xlsSheetNames(f), readXls(f, sheetIndex), sheetIndex); },
        [sheetIndex](const QString& f) { return makeSheet(csvSheetName(f), readCsvSheet(f, sheetIndex), sheetIndex); });
}

void SheetReader::setConverterProgram(const QString& program)
{
    g_converter = program;
}

void SheetReader::setXlsReaderProgram(const QString& program, int timeoutMs)
{
    // Forwarded to the xls reader's own setting; nothing is stored in this file.
    setXlsHelper(program, timeoutMs);
}

void SheetReader::setConverterTimeoutMs(int ms)
{
    g_converterTimeoutMs = ms;
}

QString SheetReader::generalNumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    // Whole values below 1e15 are printed with no decimal point, so 310012.0 gives "310012" and
    // 13800138000.0 gives "13800138000". Larger or fractional values use 15 significant digits, so
    // 0.1 gives "0.1" and 1.23e17 gives "1.23e+17", which becomes "1.23E+17".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0)
        text[e] = u'E'; // 1.23456789012346E+17, as the spreadsheet writes it
    return text;
}

QString SheetReader::serialDateText(double serial, bool date1904, bool withDate, bool withTime)
{
    // Negative, infinite or too-large serials are shown as plain numbers, not as dates.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return generalNumberText(serial);
    double days = std::floor(serial);
    // The fraction of a day is rounded to whole seconds. A value such as 0.99999999 rounds to
    // 86400 seconds, which is carried into the next day, so it reads as day 1 at midnight, not
    // 24:00:00.
    qint64 seconds = std::llround((serial - days) * 86400.0);
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(seconds);
    if (!withDate)
        return time.toString(QStringLiteral("HH:mm:ss"));
    QDate date;
    const qint64 d = static_cast<qint64>(days);
    // Serials from 61 up count from 1899-12-30, and those below 60 count from 1899-12-31. This
    // keeps the serials on either side of the spreadsheet's false leap day in line.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(d);
    else if (d >= 61)
        date = QDate(1899, 12, 30).addDays(d);
    else if (d == 60)
        date = QDate(1900, 2, 28); // the spreadsheet's 1900-02-29, a day that never was
    else
        date = QDate(1899, 12, 31).addDays(d);
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (withTime && seconds != 0)
        text += u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

} // namespace qsn

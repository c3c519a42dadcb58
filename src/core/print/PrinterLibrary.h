#pragma once

#include "core/common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace qsn {

// One entry of the printer offset library: a printer model's usual whole-page offset. Values as the file gives them
// (offsets in 0.1 mm as text; direct "横向" for landscape). They come from other people's printers: hints only.
struct PrinterLibraryEntry
{
    QString brand;
    QString typeName;
    QString offsetX;
    QString offsetY;
    QString direct;
    QString drivers;
    QString remark;
    QString viewUrl;
    bool operator==(const PrinterLibraryEntry&) const = default;
};

// The printer offset library: Temp/base-printers.xml in the program folder, whose document element is <printers>
// and each child element one entry.
class PrinterLibrary final
{
public:
    // Where the library lives, and where a download lands before it is checked.
    static QString localFile();
    static QString downloadFile();
    // The site path it is fetched from.
    static QString sitePath() { return QStringLiteral("/sitedata/base-printers.xml"); }

    // Entries of a library document in file order. GBK/GB2312 documents are decoded as such; external entities are
    // never loaded. Fails on a document element other than <printers> or a malformed document.
    static Result<QList<PrinterLibraryEntry>> parse(const QByteArray& document);
    static Result<QList<PrinterLibraryEntry>> readFile(const QString& fileName);

    // The rows to list for a search text: everything when it is blank; otherwise, for each entry in order, one row
    // for every keyword (the text upper-cased and cut at blanks) found in its upper-cased brand or type name, so
    // that an entry matched by two keywords is listed twice.
    static QList<PrinterLibraryEntry> search(const QList<PrinterLibraryEntry>& entries, const QString& keyText);

    // Puts a downloaded library in place of the local one once it reads as a library. Fails (the local file left
    // as it was) with "意外错误,打印机参考数据源不存在！" when the download is missing and with
    // "打印机参考数据格式错误或下载失败！" when it is no library.
    static Status install(const QString& downloaded, const QString& target);
};

} // namespace qsn

/*
 * Draws one barcode or QR symbol on a small PDF page so the output can be checked. barcodeCommand
 * validates the options and builds a single bill item whose box fills the page inside a margin. It
 * lays the item out through PageLayout against the PDF surface's metrics. Only if that layout
 * succeeds does it begin, draw and end the page. It then prints a compact JSON object that
 * includes the module size in dots the layout chose. Bad arguments return 2, and layout or PDF
 * failures return 1.
 */
#include "BarcodeCommand.h"

#include "CliSupport.h"

#include "core/print/FontMap.h"
#include "core/print/ItemOptions.h"
#include "core/print/PdfSurface.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace qsn::cli {

namespace {

// The checking page: 100 x 60 mm, the symbol's box 5 mm in from the top-left corner.
constexpr int kPageWidth = 1000;
// Sizes are in tenths of a millimetre, the unit Length::fromTenths takes below, so 600 is 60 mm.
constexpr int kPageHeight = 600;
constexpr int kMargin = 50;

} // namespace

int barcodeCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString type = optionValue(args, QStringLiteral("--type")).toLower();
    const QString pdf = optionValue(args, QStringLiteral("--pdf"));
    const QString dpiText = optionValue(args, QStringLiteral("--dpi"));
    // --value is found by position so the check below can reject a --value that is absent (valueAt
    // < 0) or has nothing after it.
    const int valueAt = int(args.indexOf(QStringLiteral("--value")));
    bool dpiOk = true;
    // The default is 203. A non-numeric --dpi clears dpiOk, and the check below accepts only 72 to
    // 2400.
    const int dpi = dpiText.isEmpty() ? 203 : dpiText.toInt(&dpiOk);
    const QStringList types{QStringLiteral("code128"), QStringLiteral("code39"), QStringLiteral("ean13"),
                            QStringLiteral("qr")};
    if (!types.contains(type) || valueAt < 0 || valueAt + 1 >= args.size() || pdf.isEmpty() || !dpiOk || dpi < 72 ||
        dpi > 2400) {
        err << "用法: qsnkdd-cli barcode --type code128|code39|ean13|qr --value TEXT --pdf OUT.pdf [--dpi N]\n";
        return 2;
    }
    const QString value = args.at(valueAt + 1);
    FontMap::install();

    BillItem item;
    item.code = QStringLiteral("条码");
    // Only qr uses the QR kind. The three linear types share the barcode kind and differ by the
    // symbology stored in fitParam. code128 sets none and keeps whatever ItemOptions holds by
    // default.
    item.ctlType = ctlTypeOf(type == QLatin1String("qr") ? ItemKind::QrCode : ItemKind::Barcode);
    item.x = Length::fromTenths(kMargin);
    item.y = Length::fromTenths(kMargin);
    // The box is the page less a margin on each side: 1000 − 2·50 = 900 tenths wide and 600 − 2·50
    // = 500 tenths high.
    item.w = Length::fromTenths(kPageWidth - 2 * kMargin);
    item.h = Length::fromTenths(kPageHeight - 2 * kMargin);
    ItemOptions options;
    if (type == QLatin1String("code39"))
        options.symbology = Symbology::Code39;
    else if (type == QLatin1String("ean13"))
        options.symbology = Symbology::Ean13;
    item.fitParam = options.toString();

    PdfSurface surface(QFileInfo(pdf).absoluteFilePath(), dpi);
    PageLayout layout(surface.metrics());
    // The layout runs before surface.begin, so a value the symbology cannot carry returns 1 before
    // any page is begun.
    const ShapeLayout shape = layout.layoutShape(item, 0, 0, value);
    if (!shape.error.isEmpty()) {
        err << "条码无法生成: " << shape.error << "\n";
        return 1;
    }
    if (!surface.begin(QStringLiteral("青隼条码-") + type, kPageWidth, kPageHeight, false, 1)) {
        err << surface.errorText() << "\n";
        return 1;
    }
    PageResult page;
    // The page takes only the shape's texts, rects and lines.
    page.texts = shape.texts;
    page.rects = shape.rects;
    page.lines = shape.lines;
    surface.drawPage(page);
    if (!surface.end()) {
        err << surface.errorText() << "\n";
        return 1;
    }
    QJsonObject result;
    result.insert(QStringLiteral("command"), QStringLiteral("barcode"));
    result.insert(QStringLiteral("type"), type);
    result.insert(QStringLiteral("value"), value);
    result.insert(QStringLiteral("pdf"), QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()));
    result.insert(QStringLiteral("dpi"), dpi);
    // moduleDots is the module size the layout settled on at this dpi, in printer dots.
    result.insert(QStringLiteral("moduleDots"), shape.moduleDots);
    out << QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)) << "\n";
    return 0;
}

} // namespace qsn::cli

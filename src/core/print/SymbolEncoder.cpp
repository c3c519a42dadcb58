/*
 * Turns a value into a module matrix for one of four symbologies with the zint library. checkValue
 * first rejects values the library would alter or misread; encodeSymbol then sets the symbology
 * and its quiet zone in modules, encodes the value's UTF-8 bytes and copies the library's packed
 * bit rows into a flat dark array, row by row. Barcodes keep a single row and carry their
 * human-readable text; QR codes keep every row and no text.
 */
#include "core/print/SymbolEncoder.h"

#include <zint.h>

#include <memory>

namespace qsn {

namespace {

// Lets unique_ptr free the zint symbol on every return path, the error ones included.
struct SymbolDeleter
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

bool isCode39Character(QChar c)
{
    const char16_t u = c.unicode();
    // The 43 characters Code 39 can carry: digits, upper-case letters and seven signs.
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || u == u' ' || u == u'-' || u == u'.' || u == u'$' ||
           u == u'/' || u == u'+' || u == u'%';
}

// Checks what the library would otherwise quietly change: Code 39 lower case turned upper, a short EAN read as an
// add-on symbol.
Status checkValue(Symbology symbology, const QString& value)
{
    if (value.isEmpty())
        return Status::failure(QStringLiteral("条码内容为空"));
    switch (symbology) {
    case Symbology::Code39:
        for (QChar c : value) {
            if (!isCode39Character(c))
                return Status::failure(QStringLiteral("Code 39 条码不能含有字符“") + c + QStringLiteral("”"));
        }
        break;
    case Symbology::Ean13: {
        // With 12 digits the library adds the check digit; with 13 it checks the last one, which
        // can fail below with an invalid check.
        if (value.size() != 12 && value.size() != 13)
            return Status::failure(QStringLiteral("EAN-13 条码须是 12 或 13 位数字"));
        for (QChar c : value) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Status::failure(QStringLiteral("EAN-13 条码只能含有数字"));
        }
        break;
    }
    case Symbology::Code128:
        for (QChar c : value) {
            // Printable ASCII only, space to tilde.
            if (c.unicode() > 0x7E || c.unicode() < 0x20)
                return Status::failure(QStringLiteral("Code 128 条码不能含有字符“") + c + QStringLiteral("”"));
        }
        break;
    case Symbology::Qr:
        // QR takes any text, so only emptiness is checked.
        break;
    }
    return {};
}

} // namespace

Result<SymbolMatrix> encodeSymbol(Symbology symbology, const QString& value, QrLevel level)
{
    if (Status s = checkValue(symbology, value); !s)
        return Result<SymbolMatrix>::failure(s.error());
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return Result<SymbolMatrix>::failure(QStringLiteral("条码无法生成"));
    SymbolMatrix m;
    switch (symbology) {
    case Symbology::Code128:
        symbol->symbology = BARCODE_CODE128;
        // Quiet zones are in modules: 10 on each side for Code 128 and Code 39, 11 for EAN-13, 4
        // on every side for QR.
        m.quietX = 10;
        break;
    case Symbology::Code39:
        symbol->symbology = BARCODE_CODE39;
        m.quietX = 10;
        break;
    case Symbology::Ean13:
        symbol->symbology = BARCODE_EANX;
        m.quietX = 11;
        break;
    case Symbology::Qr:
        symbol->symbology = BARCODE_QRCODE;
        // The level is shifted by one into the library's error-correction option, which counts
        // from 1.
        symbol->option_1 = int(level) + 1;
        m.quietX = 4;
        m.quietY = 4;
        m.twoDimensional = true;
        break;
    }
    symbol->input_mode = UNICODE_MODE;
    const QByteArray data = value.toUtf8();
    const int rc =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    // Return codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (rc >= ZINT_ERROR) {
        if (rc == ZINT_ERROR_TOO_LONG)
            return Result<SymbolMatrix>::failure(QStringLiteral("条码内容太长"));
        if (rc == ZINT_ERROR_INVALID_CHECK)
            return Result<SymbolMatrix>::failure(QStringLiteral("条码校验位不正确"));
        return Result<SymbolMatrix>::failure(QStringLiteral("条码内容无法编码：") + QString::fromUtf8(symbol->errtxt));
    }
    m.columns = symbol->width;
    m.rows = symbol->rows;
    if (m.columns < 1 || m.rows < 1)
        return Result<SymbolMatrix>::failure(QStringLiteral("条码无法生成"));
    // A barcode's rows are the same bars (only stacked symbols differ): one row stands for them all.
    if (!m.twoDimensional)
        m.rows = 1;
    // The size is columns × rows, multiplied in size_t.
    m.dark.resize(std::size_t(m.columns) * std::size_t(m.rows));
    // The library packs each row eight modules to a byte, lowest bit first: column 10 is bit 2 of
    // byte 1.
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < m.columns; ++c)
            m.dark[std::size_t(r) * std::size_t(m.columns) + std::size_t(c)] =
                (symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    }
    if (!m.twoDimensional)
        m.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    return m;
}

} // namespace qsn

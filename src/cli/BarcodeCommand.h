#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli barcode --type code128|code39|ean13|qr --value TEXT --pdf OUT.pdf [--dpi N]
// Renders one symbol on a small page through the page layout and the renderer that print waybills, its bars whole
// dots of a printer of N dots per inch (203 unless told), and writes a JSON object saying what it drew. A value the
// symbology cannot carry is an error; nothing is written then.
int barcodeCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli

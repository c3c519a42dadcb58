/*
 * Hands a PdfSurface on the file to a printing callback and tells the user how it went.
 */
#include "print/PdfOutput.h"

#include "common/Prompter.h"
#include "print/PdfSurface.h"

#include <QDir>

namespace qsn {

bool printToPdfFile(QString file, const QString& doneText, const std::function<bool(PdfSurface&)>& print)
{
    if (file.isEmpty())
        return false;
    // "bill" becomes "bill.pdf"; "Bill.PDF" is kept as it is, since the check ignores case.
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    PdfSurface surface(file);
    const bool ok = print(surface);
    // A failure is shown only when the surface has an error text.
    if (ok)
        Prompter::instance().message(doneText + QDir::toNativeSeparators(file), QStringLiteral("提示"));
    else if (!surface.errorText().isEmpty())
        Prompter::instance().message(surface.errorText(), QStringLiteral("错误"), Prompter::Icon::Error);
    return ok;
}

} // namespace qsn

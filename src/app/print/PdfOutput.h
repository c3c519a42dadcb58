#pragma once

#include <QString>

#include <functional>

namespace qsn {

class PdfSurface;

// Prints into a PDF file (".pdf" added when the name lacks it) and tells the user where it went (doneText before
// the path), or why it failed. False when nothing was written.
bool printToPdfFile(QString file, const QString& doneText, const std::function<bool(PdfSurface&)>& print);

} // namespace qsn

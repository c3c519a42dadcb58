#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qsn::test {

// The text pdftotext (poppler-utils) reads from one page of a PDF, pages counted from 1; `options` adds its
// options, such as -layout.
inline QString pdfPageText(const QString& pdf, int page, const QStringList& options = {})
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            QStringList{"-f", QString::number(page), "-l", QString::number(page)} + options + QStringList{pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The same without any white space, for texts that the layout may break or space out.
inline QString pdfPageWords(const QString& pdf, int page)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    return pdfPageText(pdf, page).remove(space);
}

// The number of pages pdfinfo counts in a PDF; -1 when it cannot read the file.
inline int pdfPageCount(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = pages.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace qsn::test

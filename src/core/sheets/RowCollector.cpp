/*
 * Gathers a sheet's cells into rows under a cap on data rows that hold something, and records
 * which rows were left out. It also holds two text helpers the format readers use: one decodes XML
 * escapes in cell text, and one renders a whole number through a fixed-digit number format. A
 * reader calls cell() for each cell it meets and may stop once full() turns true. take() then
 * hands over the rows and the left-out range and resets the collector, keeping its cap.
 */
#include "core/sheets/SheetFormats.h"

#include <cmath>

namespace qsn::sheetformats {

bool RowCollector::cell(int row, int column, const QString& text)
{
    // Dropped cells still return true, because the cap was not the reason, so the reader goes on.
    if (row < 0 || column < 0 || column >= maxColumns || text.trimmed().isEmpty())
        return true;
    // A row counts toward the cap only on its first cell; padding leaves untouched rows as empty
    // lists, so isEmpty marks them.
    const bool isNew = row >= m_rows.size() || m_rows.at(row).isEmpty();
    // Row 0 is the title row and never counts toward the cap.
    if (row > 0 && isNew) {
        if (m_dataRows >= m_rowCap) {
            // Left-out rows are reported as sheet rows from 1: index 6000 becomes row 6001.
            const int sheetRow = row + 1;
            // Further cells of the row just counted, such as column 1 after column 0 of row 6001,
            // find sheetRow equal to m_leftOutLast and are not counted again.
            if (sheetRow != m_leftOutLast) {
                ++m_leftOutRows;
                if (m_leftOutFirst == 0 || sheetRow < m_leftOutFirst)
                    m_leftOutFirst = sheetRow;
                m_leftOutLast = std::max(m_leftOutLast, sheetRow);
            }
            return false;
        }
        ++m_dataRows;
    }
    // Padding keeps a row's index equal to its position in the sheet.
    while (m_rows.size() <= row)
        m_rows << QStringList();
    QStringList& r = m_rows[row];
    while (r.size() <= column)
        r << QString();
    r[column] = text.size() > maxCellChars ? text.left(maxCellChars) : text;
    return true;
}

SheetCells RowCollector::take()
{
    SheetCells out;
    // After the move, m_rows is assigned a fresh list and the counters are zeroed, so the
    // collector can be filled again.
    out.rows = std::move(m_rows);
    out.leftOutFirst = m_leftOutFirst;
    out.leftOutLast = m_leftOutLast;
    out.leftOutRows = m_leftOutRows;
    m_rows = Cells();
    m_dataRows = m_leftOutFirst = m_leftOutLast = m_leftOutRows = 0;
    return out;
}

QString decodeXmlEscapes(const QString& text)
{
    // Text without "_x" is returned unchanged, with no copy built.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A full escape takes seven characters, so i + 6 must fit. "_x000D_" gives U+000D and
        // moves i past the closing '_'; an escape whose four characters are not hex is copied as
        // is.
        if (text.at(i) == u'_' && i + 6 < n && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QString digitPatternText(const QString& formatCode, double value)
{
    // Only finite non-negative whole numbers below 1e15 are formatted, so the qint64 cast and
    // QString::number yield plain digits.
    if (!std::isfinite(value) || value < 0 || value != std::floor(value) || value >= 1e15)
        return {};
    // The tokens of the first section: placeholders ('0', '#') and literal texts.
    struct Token
    {
        QChar placeholder; // '0', '#', or null for a literal
        QString literal;
    };
    QList<Token> tokens;
    int placeholders = 0;
    bool hasZero = false;
    const qsizetype n = formatCode.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = formatCode.at(i);
        // Only the first section, the one for positive numbers, is used.
        if (ch == u';')
            break;
        if (ch == u'0' || ch == u'#') {
            tokens.append({ch, {}});
            ++placeholders;
            hasZero = hasZero || ch == u'0';
        } else if (ch == u'"') {
            const qsizetype end = formatCode.indexOf(u'"', i + 1);
            if (end < 0)
                return {};
            tokens.append({QChar(), formatCode.mid(i + 1, end - i - 1)});
            i = end;
        } else if (ch == u'\\') {
            if (i + 1 >= n)
                return {};
            tokens.append({QChar(), QString(formatCode.at(++i))});
        } else if (ch == u'_') {
            ++i; // room the width of the next character: a blank
            tokens.append({QChar(), QStringLiteral(" ")});
        } else if (QStringLiteral("-+/():!^&'~{}<>= $").contains(ch)) {
            tokens.append({QChar(), QString(ch)});
        } else {
            return {}; // decimals, grouping, percent, exponent, dates, colours, text: not a digit pattern
        }
    }
    // A pattern made only of '#' placeholders is refused.
    if (!hasZero)
        return {};
    const QString digits = QString::number(static_cast<qint64>(value));
    // Digits fill the placeholders from the right; a digit more than the places goes in front of the first one.
    QList<QString> filled(placeholders);
    qsizetype d = digits.size();
    // For each placeholder p, t is found as the token that holds it. With "0000-000" and 12345,
    // places 6 to 2 take 5,4,3,2,1 and places 1 and 0 get "0", giving "0012-345".
    for (int p = placeholders - 1; p >= 0; --p) {
        int t = -1, seen = -1;
        for (int k = 0; k < tokens.size(); ++k)
            if (!tokens.at(k).placeholder.isNull() && ++seen == p) {
                t = k;
                break;
            }
        if (d > 0)
            filled[p] = digits.at(--d);
        else if (tokens.at(t).placeholder == u'0')
            filled[p] = QStringLiteral("0");
    }
    // With "000" and 12345, the leftover "12" is put before place 0, giving "12345".
    if (d > 0 && placeholders > 0)
        filled[0] = digits.left(d) + filled[0];
    QString out;
    int p = 0;
    for (const Token& t : tokens)
        out += t.placeholder.isNull() ? t.literal : filled.at(p++);
    return out;
}

} // namespace qsn::sheetformats

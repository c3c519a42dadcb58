#pragma once

#include <QString>
#include <QStringList>

// The address splitter: finds the administrative-region part of a free mainland Chinese address (广东省深圳市南山区)
// and splits it into province, city and district, by text rules only (regular expressions, fixed rewrite tables and
// width cuts); there is no region database behind it.
//
// Every operation is a pure function over read-only tables that are built once, on first use, in a thread-safe way;
// all of them may be called from any thread at the same time. Nothing fails visibly: text that cannot be recognised
// gives empty results. Lengths and cuts are in width units (see address/WidthText.h).
namespace qsn::MatchAddress {

struct Region
{
    QString province;
    QString city;
    QString district;

    bool operator==(const Region&) const = default;
};

// Longer input is cut to this many characters before it is examined. A region sits at the front of an address; the
// cap keeps an oversized spreadsheet cell from making the backtracking patterns slow.
inline constexpr int MaxInputChars = 512;

// The region part of a full address or contact text, e.g. 广东省深圳市南山区, possibly with "," between the parts or
// a leading ","; empty when none is found. A bare address should be handed over with ":" in front, because the best
// patterns want a separator before the province; the first ":" is removed from the result.
QString ExtractRegionText(const QString& address);

// Splits a region text (normally the result of ExtractRegionText) into its parts, each possibly empty. For the
// municipalities the district lands in the city field (北京市朝阳区 gives 北京市 / 朝阳区 / empty).
Region SplitRegion(const QString& region);

// The distinct region-like strings of an address, in the order found, for a person to choose from.
QStringList ListRegionCandidates(const QString& address);

// Trims, unifies punctuation, turns ASCII letters, digits and blanks into ",", shortens autonomous-region names and
// protects words that only look like regions.
QString NormalizeAddress(const QString& text);

// Rewrites words that end in or contain 区 or 市 without being a region (小区, 市场, 工业区, …) so that the region
// patterns do not take them.
void ProtectNonRegionWords(QString& text);

// 新疆维吾尔自治区 → 新疆 and the like.
void ShortenAutonomousRegions(QString& text);
// 延边朝鲜族自治州 → 延边州 and the like (only in a text wider than 14 units).
void ShortenAutonomousPrefectures(QString& text);
// 长白朝鲜族自治县 → 长白县, 鄂伦春自治旗 → 鄂伦春旗 and the like (only in a text wider than 14 units).
void ShortenAutonomousCounties(QString& text);

// The steps of ExtractRegionText after normalisation, open for tests: the five fixed patterns, then the
// province × city × district combinations and their fallbacks, then the cuts that tidy the found text.
QString MatchRegionByPatterns(const QString& text);
QString MatchRegionByCombination(const QString& text);
QString TidyRegionText(const QString& region);

// Every pattern text the splitter uses, as written (with \uXXXX escapes), including the concatenated combinations.
QStringList patternTexts();
// A pattern as written, made ready for QRegularExpression: every \uXXXX becomes \x{XXXX}.
QString toPcrePattern(const QString& written);

} // namespace qsn::MatchAddress

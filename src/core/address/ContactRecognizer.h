#pragma once

#include "core/address/RegionIndex.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>

// The contact string recognizer: takes a pasted order text (a marketplace's copied delivery block, a chat message,
// an e-mail) and proposes the fields of a waybill party. It uses the address splitter for the region and its own
// tables of regular expressions for everything else; every box gets the alternatives found and a chosen text.
//
// Patterns are compiled once, on first use, in a thread-safe way; a recognizer object is immutable after
// construction, so one object may recognise on several threads at the same time. Nothing fails: what is not found
// stays empty.
namespace qsn {

// The fields of a waybill party found in a text.
struct ContactFields
{
    QString company;
    QString name;
    QString phone;
    QString mobile;
    QString zip;
    QString country;
    QString province;
    QString city;
    QString district;
    QString address;
    QString remark;
    QString destination; // 大头笔: province, city and town joined by blanks

    bool operator==(const ContactFields&) const = default;
};

// One result box: the alternatives found and the chosen text.
struct Choice
{
    QStringList items;
    QString text;
};

struct Recognition
{
    ContactFields fields;
    Choice company, name, phone, mobile, zip, country, province, city, town, address;
    bool regionFound = false;      // the splitter found the region (no fallback was needed)
    bool remarkRecognized = false; // goods recognition ran (it is off when the prefix word is 不识别)
};

// A user's rewrite of the text adjustment: every occurrence of first becomes second.
using TextRewrite = std::pair<QString, QString>;

struct RecognizeOptions
{
    // The word that introduces the goods description in pasted texts (besides 物品内容:); 不识别 switches goods
    // recognition off.
    QString aheadText;
    // The street address keeps province, city and town in front.
    bool containProvinceCity = false;
    // The text comes from the second marketplace's order page (its address lines are looked for as well).
    bool secondMarketplace = false;
    // The region table, for the province of a city and the towns of a city; may be empty.
    RegionIndex regions;
};

class ContactRecognizer final
{
public:
    static inline const QString NoGoodsRecognition = QStringLiteral("不识别");
    // The widest text (ASCII 1, other characters 2) one recognition takes, as the paste limits it: the work grows
    // faster than the text.
    static constexpr int maxTextWidth = 2048;
    static inline const QString TooLongText = QStringLiteral("剪切板数据过长，青隼处理不了！");

    explicit ContactRecognizer(RecognizeOptions options = {});

    const RecognizeOptions& options() const { return m_options; }

    // The text adjustment: unifies blanks and punctuation, marks the labels, applies the user's rewrites and shortens
    // autonomous-region names. The result is framed by line breaks ("\r\n" + text + "\r\n").
    static QString adjustText(const QString& pasted, const QList<TextRewrite>& rewrites = {});

    // Recognises an adjusted text.
    Recognition recognize(const QString& adjusted) const;
    // Adjusts and recognises a pasted text.
    Recognition recognizeText(const QString& pasted, const QList<TextRewrite>& rewrites = {}) const
    {
        return recognize(adjustText(pasted, rewrites));
    }

    // The street address as shown: full stops as blanks, empty brackets removed, and province, city and town either
    // put in front (containProvinceCity) or taken off its front.
    static QString addressWithRegion(const QString& address, const QString& province, const QString& city,
                                     const QString& town, bool containProvinceCity);
    // The destination text: province without its first 省 and first 市, city and town joined by blanks, double
    // blanks deleted.
    static QString destinationText(const QString& province, const QString& city, const QString& town);

    // Every pattern text the recognizer uses, as written (with \uXXXX escapes).
    static QStringList patternTexts();

private:
    RecognizeOptions m_options;
    QRegularExpression m_goods; // the goods pattern with the user's prefix word
};

} // namespace qsn

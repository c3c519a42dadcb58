/*
 * Converts between an item's ctlType text and ItemKind, and between an item's ';'-separated option
 * text and ItemOptions. Both directions read the same name tables, so a name added to a table is
 * both read and written. parse checks the value of each known key and keeps unknown pairs
 * verbatim. toString writes those pairs back after the known keys.
 */
#include "core/print/ItemOptions.h"

#include <QStringList>

namespace qsn {

namespace {

struct KindName
{
    ItemKind kind;
    const char* name;
};

// An unrecognised ctlType reads as Text, and an unlisted kind writes as "TEXT".
constexpr KindName kindNames[] = {
    {ItemKind::Text, "TEXT"},       {ItemKind::CheckBox, "CHECKBOX"}, {ItemKind::Image, "IMAGE"},
    {ItemKind::Barcode, "BARCODE"}, {ItemKind::QrCode, "QRCODE"},     {ItemKind::Line, "LINE"},
    {ItemKind::Rect, "RECT"},       {ItemKind::Label, "LABEL"},
};

struct SymbologyName
{
    Symbology symbology;
    const char* name;
};

constexpr SymbologyName symbologyNames[] = {
    {Symbology::Code128, "code128"}, {Symbology::Code39, "code39"}, {Symbology::Ean13, "ean13"}, {Symbology::Qr, "qr"}};

// A level is its position in this string cast to QrLevel, so the string must follow the enum's
// order.
constexpr char qrLevelNames[] = "LMQH";

} // namespace

ItemKind itemKindOf(const QString& ctlType)
{
    const QString k = ctlType.trimmed().toUpper();
    for (const KindName& n : kindNames) {
        if (k == QLatin1String(n.name))
            return n.kind;
    }
    return ItemKind::Text;
}

QString ctlTypeOf(ItemKind kind)
{
    for (const KindName& n : kindNames) {
        if (n.kind == kind)
            return QString::fromLatin1(n.name);
    }
    return QStringLiteral("TEXT");
}

Result<ItemOptions> ItemOptions::parse(const QString& text)
{
    ItemOptions o;
    QStringList unknown;
    const QStringList pairs = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        if (pair.trimmed().isEmpty())
            continue;
        // A pair without '=' gives a key made of the whole pair, because left(-1) returns
        // everything, and an empty value. Every known key refuses an empty value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1).trimmed();
        // The error names the offending pair. Any one bad known pair fails the whole text, with no
        // partial options.
        const auto bad = [&] { return Result<ItemOptions>::failure(QStringLiteral("参数不正确：") + pair.trimmed()); };
        // Keys ignore case, and a repeated key overwrites the earlier value. For example,
        // "SYM=EAN13;rot=90;foo=1" gives Ean13, rotation 90 and unknown "foo=1".
        if (key == QLatin1String("sym")) {
            bool found = false;
            for (const SymbologyName& n : symbologyNames) {
                if (value.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
                    o.symbology = n.symbology;
                    found = true;
                }
            }
            if (!found)
                return bad();
        } else if (key == QLatin1String("hrt")) {
            if (value != QLatin1String("0") && value != QLatin1String("1"))
                return bad();
            o.humanReadable = value == QLatin1String("1");
        } else if (key == QLatin1String("rot")) {
            bool ok = false;
            const int r = value.toInt(&ok);
            if (!ok || (r != 0 && r != 90 && r != 180 && r != 270))
                return bad();
            o.rotation = r;
        } else if (key == QLatin1String("ecc")) {
            // The value must be exactly one letter in any case: "q" becomes "Q", at index 2.
            const qsizetype i = value.size() == 1 ? QByteArray(qrLevelNames).indexOf(value.toUpper().toLatin1()) : -1;
            if (i < 0)
                return bad();
            o.qrLevel = QrLevel(i);
        } else if (key == QLatin1String("lw")) {
            bool ok = false;
            const int w = value.toInt(&ok);
            if (!ok || w < 1 || w > 1000)
                return bad();
            o.lineWidth = w;
        } else if (key == QLatin1String("src")) {
            if (value.isEmpty())
                return bad();
            o.source = value;
        } else {
            unknown << pair.trimmed();
        }
    }
    o.unknown = unknown.join(QLatin1Char(';'));
    return o;
}

QString ItemOptions::toString() const
{
    QString name;
    for (const SymbologyName& n : symbologyNames) {
        if (n.symbology == symbology)
            name = QString::fromLatin1(n.name);
    }
    // Every known key is written, defaults included, so a round trip through parse and toString
    // makes every option explicit in the text.
    QStringList pairs{QStringLiteral("sym=") + name, QStringLiteral("hrt=") + QString::number(humanReadable ? 1 : 0),
                      QStringLiteral("rot=") + QString::number(rotation),
                      QStringLiteral("ecc=") + QLatin1Char(qrLevelNames[int(qrLevel)]),
                      QStringLiteral("lw=") + QString::number(lineWidth)};
    // A field name never holds ';' or '=' (the catalogue's names are plain identifiers).
    if (!source.isEmpty())
        pairs << QStringLiteral("src=") + source;
    // Unknown pairs come last, in the order parse met them.
    if (!unknown.isEmpty())
        pairs << unknown;
    return pairs.join(QLatin1Char(';'));
}

} // namespace qsn

/*
 * Maps the Windows font names stored in templates to groups of installed CJK families. One static
 * table of name groups drives all three functions. candidatesFor looks a name up, resolve picks
 * the family to draw with, and install registers Qt font substitutions for every stored name that
 * is not installed itself.
 */
#include "core/print/FontMap.h"

#include <QFont>
#include <QFontDatabase>

namespace qsn {

namespace {

const QString kMing = QStringLiteral("AR PL UMing CN");
const QString kKai = QStringLiteral("AR PL UKai CN");
const QString kHei = QStringLiteral("WenQuanYi Zen Hei");
const QString kNotoSerif = QStringLiteral("Noto Serif CJK SC");
const QString kNotoSans = QStringLiteral("Noto Sans CJK SC");

struct Mapping
{
    QStringList names;
    QStringList families;
};

const QList<Mapping>& mappings()
{
    // Each group lists its families best first; the 楷体 group falls back to the Ming family before
    // Noto.
    static const QList<Mapping> m = {
        {{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"), QStringLiteral("NSimSun"),
          QStringLiteral("宋体-方正超大字符集"), QStringLiteral("MingLiU"), QStringLiteral("PMingLiU")},
         {kMing, kNotoSerif}},
        {{QStringLiteral("仿宋"), QStringLiteral("FangSong"), QStringLiteral("仿宋_GB2312"), QStringLiteral("FangSong_GB2312")},
         {kMing, kNotoSerif}},
        {{QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")},
         {kHei, kNotoSans}},
        {{QStringLiteral("楷体"), QStringLiteral("KaiTi"), QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi_GB2312")},
         {kKai, kMing, kNotoSerif}},
    };
    return m;
}

} // namespace

QStringList FontMap::candidatesFor(const QString& storedName)
{
    // The lookup trims the name and ignores case, so " simsun" finds the first group.
    const QString name = storedName.trimmed();
    for (const Mapping& m : mappings()) {
        if (m.names.contains(name, Qt::CaseInsensitive))
            return m.families;
    }
    return {};
}

QString FontMap::resolve(const QString& storedName)
{
    const QStringList installed = QFontDatabase::families();
    // An installed family with the stored name wins over any mapping.
    if (installed.contains(storedName, Qt::CaseInsensitive))
        return storedName;
    const QStringList candidates = candidatesFor(storedName);
    for (const QString& c : candidates) {
        if (installed.contains(c, Qt::CaseInsensitive))
            return c;
    }
    return storedName;
}

void FontMap::install()
{
    const QStringList installed = QFontDatabase::families();
    for (const Mapping& m : mappings()) {
        QStringList present;
        for (const QString& f : m.families) {
            if (installed.contains(f, Qt::CaseInsensitive))
                present << f;
        }
        // A group with none of its families installed adds no substitution, which leaves Qt's own
        // fallback.
        if (present.isEmpty())
            continue;
        for (const QString& name : m.names) {
            // A stored name that is itself installed keeps its own font.
            if (!installed.contains(name, Qt::CaseInsensitive))
                QFont::insertSubstitutions(name, present);
        }
    }
}

} // namespace qsn

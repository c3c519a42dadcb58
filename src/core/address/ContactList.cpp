#include "core/address/ContactList.h"

#include <QRegularExpression>

namespace qsn::ContactList {

namespace {

bool isSeparatorLine(const QString& line)
{
    static const QRegularExpression separator(QStringLiteral("^[\\s\\-=*_—～~]*$"));
    return separator.match(line).hasMatch();
}

int cjkCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            ++n;
    }
    return n;
}

// Labels that say what a line is, not whose it is.
int contentCjk(QString line)
{
    static const QRegularExpression labels(
        QStringLiteral("收货人|收件人|联系人|姓名|手机号码|手机号|手机|电话号码|电话|联系电话|所在地区|详细地址|收货地址|地址|"
                       "邮编|邮政编码"));
    line.remove(labels);
    return cjkCount(line);
}

QStringList nonEmptyLines(const QString& block)
{
    QStringList out;
    for (const QString& l : block.split(QLatin1Char('\n'))) {
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    }
    return out;
}

// One block: one contact, one per line, or equal groups of lines.
QStringList splitBlock(const QStringList& lines)
{
    if (lines.size() <= 1)
        return lines;
    QList<int> phones;
    for (int i = 0; i < lines.size(); ++i) {
        if (hasPhone(lines.at(i)))
            phones << i;
    }
    if (phones.size() <= 1)
        return {lines.join(QLatin1Char('\n'))};
    // A column of whole contacts: every line has a number and a name or address of its own.
    if (phones.size() == lines.size()) {
        bool whole = true;
        for (const QString& l : lines)
            whole = whole && contentCjk(l) >= 3;
        if (whole)
            return lines;
    }
    // Contacts of k lines each, the number on the same line of each.
    const int k = phones.at(1) - phones.at(0);
    bool regular = k >= 2 && phones.first() < k;
    for (int i = 2; regular && i < phones.size(); ++i)
        regular = phones.at(i) - phones.at(i - 1) == k;
    const int groups = int(phones.size());
    regular = regular && lines.size() > (groups - 1) * k + phones.first() && lines.size() <= groups * k;
    if (!regular)
        return {lines.join(QLatin1Char('\n'))};
    QStringList out;
    for (int g = 0; g < groups; ++g)
        out << lines.mid(g * k, k).join(QLatin1Char('\n'));
    return out;
}

} // namespace

bool hasPhone(const QString& line)
{
    QString compact = line;
    static const QRegularExpression inside(QStringLiteral("(?<=\\d)[\\s\\-—]+(?=\\d)"));
    compact.replace(inside, QString());
    static const QRegularExpression phone(
        QStringLiteral("(?<!\\d)(1[3-9]\\d{9}|0\\d{9,11}|852\\d{8}|853\\d{8}|886\\d{9}|[2-9]\\d{7})(?!\\d)"));
    return phone.match(compact).hasMatch();
}

QStringList split(const QString& pasted)
{
    QString text = pasted;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<QStringList> blocks;
    QStringList current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (isSeparatorLine(line)) {
            if (!current.isEmpty())
                blocks << current;
            current.clear();
        } else {
            current << line.trimmed();
        }
    }
    if (!current.isEmpty())
        blocks << current;

    QStringList contacts;
    for (const QStringList& block : std::as_const(blocks))
        contacts << splitBlock(nonEmptyLines(block.join(QLatin1Char('\n'))));
    // A greeting or a line of thanks among the orders is no contact.
    QStringList withPhone;
    for (const QString& c : std::as_const(contacts)) {
        if (hasPhone(c))
            withPhone << c;
    }
    return withPhone.isEmpty() ? contacts : withPhone;
}

} // namespace qsn::ContactList

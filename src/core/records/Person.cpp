/*
 * Maps the text members of Person to the column names of ckPersonalInfoTable through one table of
 * member pointers. value, setValue, trimmed and fromRecord all loop over that table instead of
 * naming each field, and ID is handled apart from it. findByMnemonic reads one entry by its 助记码.
 * The region helpers pass the entry's 省, 市, 镇区 and 地址 to DestinationCode.
 */
#include "core/records/Person.h"

#include "core/address/DestinationCode.h"

namespace qsn {

namespace {

// column is a UTF-16 name literal. field points at the matching QString member, read and written
// as object.*field.
struct Member
{
    const char16_t* column;
    QString Person::*field;
};

// Every text member with its column name, in the order of the table's columns.
const QList<Member>& members()
{
    static const QList<Member> list = {
        {u"全称", &Person::全称},
        {u"省", &Person::省},
        {u"市", &Person::市},
        {u"镇区", &Person::镇区},
        {u"地址", &Person::地址},
        {u"电话", &Person::电话},
        {u"手机", &Person::手机},
        {u"国家", &Person::国家},
        {u"联系人", &Person::联系人},
        {u"邮编", &Person::邮编},
        {u"助记码", &Person::助记码},
        {u"单位类型", &Person::单位类型},
        {u"分组", &Person::分组},
        {u"扩展信息", &Person::扩展信息},
        {u"开户银行", &Person::开户银行},
        {u"开户行账号", &Person::开户行账号},
        {u"开户行地址", &Person::开户行地址},
        {u"开户行行号", &Person::开户行行号},
        {u"识别号", &Person::识别号},
        {u"自定义1", &Person::自定义1},
        {u"自定义2", &Person::自定义2},
        {u"自定义3", &Person::自定义3},
    };
    return list;
}

// A linear search that converts each name in turn. An unknown column gives nullptr, which value
// turns into an empty text and setValue into no change.
const Member* memberOf(const QString& column)
{
    for (const Member& m : members()) {
        if (column == QString::fromUtf16(m.column))
            return &m;
    }
    return nullptr;
}

} // namespace

const QStringList& Person::editableColumns()
{
    static const QStringList columns = [] {
        QStringList list;
        // Takes the first 14 entries of members(), so the order of that list decides which columns
        // the editor writes.
        for (qsizetype i = 0; i < 14; ++i) // 全称 … 扩展信息
            list << QString::fromUtf16(members().at(i).column);
        return list;
    }();
    return columns;
}

QString Person::value(const QString& column) const
{
    // ID is not in the member table, so it is answered here; setValue has no such case and cannot
    // change ID.
    if (column == QLatin1String("ID"))
        return QString::number(ID);
    const Member* m = memberOf(column);
    return m ? this->*(m->field) : QString();
}

void Person::setValue(const QString& column, const QString& text)
{
    if (const Member* m = memberOf(column))
        this->*(m->field) = text;
}

Person Person::trimmed() const
{
    Person p = *this;
    for (const Member& m : members())
        p.*(m.field) = (p.*(m.field)).trimmed();
    return p;
}

QString Person::addressWithRegion() const
{
    return DestinationCode::addressWithRegion(省, 市, 镇区, 地址);
}

QString Person::destinationText(bool withProvince) const
{
    return DestinationCode::code(省, 市, 镇区, withProvince);
}

Person Person::fromRecord(const QSqlRecord& record)
{
    Person p;
    p.ID = record.value(QStringLiteral("ID")).toInt();
    // Columns are looked up by name, so their order in the record does not matter; a record
    // without an ID column leaves ID at 0, the not-stored mark.
    for (const Member& m : members()) {
        const QString column = QString::fromUtf16(m.column);
        if (record.indexOf(column) >= 0)
            p.*(m.field) = record.value(column).toString();
    }
    return p;
}

std::optional<Person> Person::findByMnemonic(const QString& code, const QString& connectionName)
{
    if (code.isEmpty())
        return std::nullopt;
    const QSqlDatabase db = Database::connection(connectionName);
    Result<QSqlQuery> q = Result<QSqlQuery>::failure({});
    // Every % is removed and the rest is wrapped in % as one literal piece, so a%b finds codes
    // containing ab. A query error and no row both give nothing.
    if (code.contains(QLatin1Char('%'))) {
        QString part = code;
        part.remove(QLatin1Char('%'));
        q = runSql(db,
                   QStringLiteral("SELECT * FROM ckPersonalInfoTable WHERE 助记码 LIKE :c ESCAPE '\\' ORDER BY ID "
                                  "LIMIT 1"),
                   {{QStringLiteral(":c"), QString(QLatin1Char('%') + likeLiteral(part) + QLatin1Char('%'))}});
    } else {
        q = runSql(db, QStringLiteral("SELECT * FROM ckPersonalInfoTable WHERE 助记码 = :c ORDER BY ID LIMIT 1"),
                   {{QStringLiteral(":c"), code}});
    }
    if (!q || !q.value().next())
        return std::nullopt;
    return fromRecord(q.value().record());
}

} // namespace qsn

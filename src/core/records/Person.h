#pragma once

#include "core/storage/Database.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>

namespace qsn {

// One address-book entry of ckPersonalInfoTable in memory.
struct Person
{
    int ID = 0; // 0: not stored yet
    QString 全称, 助记码, 联系人, 开户银行, 开户行账号, 开户行地址, 开户行行号, 识别号, 省, 市, 镇区, 地址, 电话, 手机,
        邮编, 国家, 分组, 单位类型, 扩展信息, 自定义1, 自定义2, 自定义3;

    static inline const QString sender = QStringLiteral("发件单位");
    static inline const QString receiver = QStringLiteral("收件单位");
    // The group that marks the one default sender.
    static inline const QString defaultSenderGroup = QStringLiteral("默认寄件人");

    QString name() const { return 全称; }

    // The texts the address book writes (the editor's fields), in the order of the table's columns.
    static const QStringList& editableColumns();
    QString value(const QString& column) const;
    void setValue(const QString& column, const QString& text);
    // Every text trimmed.
    Person trimmed() const;

    // The address for a form without province and city boxes (DestinationCode::addressWithRegion).
    QString addressWithRegion() const;
    // The destination code (大头笔) of the entry's region, as the waybill form gives it (DestinationCode::code).
    QString destinationText(bool withProvince) const;

    // Filled from the columns of one row by name; columns the row lacks stay empty.
    static Person fromRecord(const QSqlRecord& record);

    // The entry whose 助记码 equals the code. A code holding "%" means "contains": every "%" is dropped and the
    // first entry whose code contains the rest is taken (an "_" in it is a plain character). An empty code, no row
    // or any error gives nothing.
    static std::optional<Person> findByMnemonic(const QString& code,
                                                 const QString& connectionName = Database::mainConnection);
};

} // namespace qsn

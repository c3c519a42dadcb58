#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QString>

namespace qsn {

// The parts of an address-book row that the waybill form saves as a new sender or receiver.
struct PersonEntry
{
    QString name;     // 全称
    QString province; // 省
    QString city;     // 市
    QString district; // 镇区
    QString address;  // 地址
    QString country;  // 国家
    QString mobile;   // 手机
    QString phone;    // 电话
    QString contact;  // 联系人
    QString postcode; // 邮编
    QString unitType; // 单位类型: 发件单位 or 收件单位
};

// Address-book rows of ckPersonalInfoTable.
class PersonTable final
{
public:
    explicit PersonTable(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    // The ID of the row with this full name and contact (by name only when the contact is empty); 0 when none.
    Result<int> findByNameAndContact(const QString& name, const QString& contact) const;
    // Inserts the entry and returns its new ID.
    Result<int> insert(const PersonEntry& entry) const;

private:
    QString m_connection;
};

} // namespace qsn

#pragma once

#include "core/common/Result.h"
#include "core/storage/BillItem.h"
#include "core/storage/Database.h"

#include <QString>

namespace qsn {

// One printable item of a bill type: a row of CKControl, or of a template package's _CKControl (the table name is
// part of the object, so that an item read from a package can be written to the program's database).
class BillTypeItem final
{
public:
    explicit BillTypeItem(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    // The item tables an item may come from.
    static bool isItemTable(const QString& table);

    void setTableName(const QString& table) { m_table = table; }
    QString tableName() const { return m_table; }
    void setConnection(const QString& connectionName) { m_connection = connectionName; }
    QString connectionName() const { return m_connection; }

    // 1 when the row of ID was read, 0 when there is no such row, -1 when ID is 0 or less, the table is not an item
    // table, a required column is missing or the database fails. Optional columns that are missing take the
    // defaults of BillItem (CtlType "TEXT", FitParam empty, CtlFontSize 10, BreakFontSize 9, Italic 0, Align 0,
    // CtlLH 45, NeedShow 1, NeedPrint 1).
    int reload();
    // Writes the item under its bill type and code: the row of that CheckTypeID and CtlName is updated, or a new one
    // added. ID and ShowOrd are not written.
    Status save() const;

    int id() const { return m_item.id; }
    void setID(int v) { m_item.id = v; }
    int checkTypeID() const { return m_item.typeId; }
    void setCheckTypeID(int v) { m_item.typeId = v; }
    QString ctlName() const { return m_item.code; }
    void setCtlName(const QString& v) { m_item.code = v.toUpper(); }
    QString ctlCName() const { return m_item.caption; }
    void setCtlCName(const QString& v) { m_item.caption = v; }
    QString ctlFontName() const { return m_item.fontName; }
    void setCtlFontName(const QString& v) { m_item.fontName = v; }
    QString fitParam() const { return m_item.fitParam; }
    void setFitParam(const QString& v) { m_item.fitParam = v; }
    QString breakNum() const { return m_item.breakNum; }
    void setBreakNum(const QString& v) { m_item.breakNum = v; }
    QString ctlType() const { return m_item.ctlType; }
    void setCtlType(const QString& v) { m_item.ctlType = v.toUpper(); }
    QString initValue() const { return m_item.initValue; }
    void setInitValue(const QString& v) { m_item.initValue = v; }
    int ctlX() const { return m_item.x.roundedTenths(); }
    void setCtlX(int v) { m_item.x = Length::fromTenths(v); }
    int ctlY() const { return m_item.y.roundedTenths(); }
    void setCtlY(int v) { m_item.y = Length::fromTenths(v); }
    int ctlW() const { return m_item.w.roundedTenths(); }
    void setCtlW(int v) { m_item.w = Length::fromTenths(v); }
    int ctlH() const { return m_item.h.roundedTenths(); }
    void setCtlH(int v) { m_item.h = Length::fromTenths(v); }
    int ctlFontSize() const { return m_item.fontSize; }
    void setCtlFontSize(int v) { m_item.fontSize = qMax(7, v); }
    int breakFontSize() const { return m_item.breakFontSize; }
    void setBreakFontSize(int v) { m_item.breakFontSize = qMax(7, v); }
    int bold() const { return m_item.bold ? 1 : 0; }
    void setBold(int v) { m_item.bold = v > 0; }
    int italic() const { return m_item.italic ? 1 : 0; }
    void setItalic(int v) { m_item.italic = v > 0; }
    int underLine() const { return m_item.underline ? 1 : 0; }
    void setUnderLine(int v) { m_item.underline = v > 0; }
    int align() const { return m_item.align; }
    void setAlign(int v) { m_item.align = v; }
    int srcX() const { return m_item.srcX; }
    void setSrcX(int v) { m_item.srcX = v; }
    int srcY() const { return m_item.srcY; }
    void setSrcY(int v) { m_item.srcY = v; }
    int srcW() const { return m_item.srcW; }
    void setSrcW(int v) { m_item.srcW = v; }
    int srcH() const { return m_item.srcH; }
    void setSrcH(int v) { m_item.srcH = v; }
    int ctlLH() const { return m_item.lineHeight.roundedTenths(); }
    void setCtlLH(int v) { m_item.lineHeight = Length::fromTenths(v); }
    int needShow() const { return m_item.needShow ? 1 : 0; }
    void setNeedShow(int v) { m_item.needShow = v == 1; }
    int needPrint() const { return m_item.needPrint ? 1 : 0; }
    void setNeedPrint(int v) { m_item.needPrint = v == 1; }

    // The item's row as every reader of CKControl sees it.
    const BillItem& row() const { return m_item; }

private:
    QString m_connection;
    QString m_table = QStringLiteral("CKControl");
    BillItem m_item;
};

} // namespace qsn

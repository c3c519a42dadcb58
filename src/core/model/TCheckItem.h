#pragma once

#include "common/Result.h"
#include "storage/Database.h"

#include <QString>

namespace qsn {

// One printable item of a bill type: a row of CKControl, or of a template package's _CKControl (the table name is
// part of the object, so that an item read from a package can be written to the program's database).
class TCheckItem final
{
public:
    explicit TCheckItem(QString connectionName = Database::mainConnection) : m_connection(std::move(connectionName)) {}

    // The item tables an item may come from.
    static bool isItemTable(const QString& table);

    void setTableName(const QString& table) { m_table = table; }
    QString tableName() const { return m_table; }
    void setConnection(const QString& connectionName) { m_connection = connectionName; }
    QString connectionName() const { return m_connection; }

    // 1 when the row of ID was read, 0 when there is no such row, -1 when ID is 0 or less, the table is not an item
    // table, a required column is missing or the database fails. Optional columns that are missing take their
    // defaults (CtlType "TEXT", FitParam empty, CtlFontSize 10, BreakFontSize 9, Italic 0, Align 0, CtlLH 45,
    // NeedShow 1, NeedPrint 1).
    int reload();
    // Writes the item under its bill type and code: the row of that CheckTypeID and CtlName is updated, or a new one
    // added. ID and ShowOrd are not written.
    Status save() const;

    int id() const { return m_id; }
    void setID(int v) { m_id = v; }
    int checkTypeID() const { return m_checkTypeID; }
    void setCheckTypeID(int v) { m_checkTypeID = v; }
    QString ctlName() const { return m_ctlName; }
    void setCtlName(const QString& v) { m_ctlName = v.toUpper(); }
    QString ctlCName() const { return m_ctlCName; }
    void setCtlCName(const QString& v) { m_ctlCName = v; }
    QString ctlFontName() const { return m_ctlFontName; }
    void setCtlFontName(const QString& v) { m_ctlFontName = v; }
    QString fitParam() const { return m_fitParam; }
    void setFitParam(const QString& v) { m_fitParam = v; }
    QString breakNum() const { return m_breakNum; }
    void setBreakNum(const QString& v) { m_breakNum = v; }
    QString ctlType() const { return m_ctlType; }
    void setCtlType(const QString& v) { m_ctlType = v.toUpper(); }
    QString initValue() const { return m_initValue; }
    void setInitValue(const QString& v) { m_initValue = v; }
    int ctlX() const { return m_ctlX; }
    void setCtlX(int v) { m_ctlX = v; }
    int ctlY() const { return m_ctlY; }
    void setCtlY(int v) { m_ctlY = v; }
    int ctlW() const { return m_ctlW; }
    void setCtlW(int v) { m_ctlW = v; }
    int ctlH() const { return m_ctlH; }
    void setCtlH(int v) { m_ctlH = v; }
    int ctlFontSize() const { return m_ctlFontSize; }
    void setCtlFontSize(int v) { m_ctlFontSize = qMax(7, v); }
    int breakFontSize() const { return m_breakFontSize; }
    void setBreakFontSize(int v) { m_breakFontSize = qMax(7, v); }
    int bold() const { return m_bold; }
    void setBold(int v) { m_bold = v; }
    int italic() const { return m_italic; }
    void setItalic(int v) { m_italic = v; }
    int underLine() const { return m_underLine; }
    void setUnderLine(int v) { m_underLine = v; }
    int align() const { return m_align; }
    void setAlign(int v) { m_align = v; }
    int srcX() const { return m_srcX; }
    void setSrcX(int v) { m_srcX = v; }
    int srcY() const { return m_srcY; }
    void setSrcY(int v) { m_srcY = v; }
    int srcW() const { return m_srcW; }
    void setSrcW(int v) { m_srcW = v; }
    int srcH() const { return m_srcH; }
    void setSrcH(int v) { m_srcH = v; }
    int ctlLH() const { return m_ctlLH; }
    void setCtlLH(int v) { m_ctlLH = v; }
    int needShow() const { return m_needShow; }
    void setNeedShow(int v) { m_needShow = v; }
    int needPrint() const { return m_needPrint; }
    void setNeedPrint(int v) { m_needPrint = v; }

private:
    QString m_connection;
    QString m_table = QStringLiteral("CKControl");
    int m_id = 0;
    int m_checkTypeID = 0;
    QString m_ctlName;
    QString m_ctlCName;
    QString m_ctlFontName;
    QString m_fitParam;
    QString m_breakNum;
    QString m_ctlType = QStringLiteral("TEXT");
    QString m_initValue;
    int m_ctlX = 0;
    int m_ctlY = 0;
    int m_ctlW = 0;
    int m_ctlH = 0;
    int m_ctlFontSize = 10;
    int m_breakFontSize = 9;
    int m_bold = 0;
    int m_italic = 0;
    int m_underLine = 0;
    int m_align = 0;
    int m_srcX = 0;
    int m_srcY = 0;
    int m_srcW = 0;
    int m_srcH = 0;
    int m_ctlLH = 45;
    int m_needShow = 1;
    int m_needPrint = 1;
};

} // namespace qsn

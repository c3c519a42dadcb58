#pragma once

#include "core/common/Result.h"
#include "core/model/PaperLimits.h"
#include "core/storage/BillItem.h"
#include "core/storage/Database.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>

namespace qsn {

// One printable item of a bill type as the print designer edits it: its CKControl row (read as the page prints it)
// with the category's label, sample text and kind. Geometry in tenths of a millimetre on the paper.
struct DesignerItem : BillItem
{
    QString label;  // NameDict.CtlLabel
    QString sample; // NameDict.CtlData, shared by the category's types
    QString kind;   // NameDict.CtlType upper-cased, "TEXT" when empty
    int rows = 1;   // CKControl rows with this code: more than 1 is a broken template

    // What the designer shows and the test page prints: the default value, else the sample, else the label.
    QString shownText() const;
    // The name lists show: the tick box's caption on the form (from the type's CheckBoxs), else the label, else
    // the code.
    QString displayName(const QString& checkBoxs) const;
};

struct DesignerPage
{
    int typeId = 0;
    QString typeName;
    QString category;
    QString imageFile;
    int width = 2300;  // PWidth, 0.1 mm
    int height = 1270; // PHeight
    QString checkBoxs; // the tick boxes' captions, comma-separated
};

// The fields of an item the designer writes. Their columns come from this list only.
enum class DesignerField
{
    X,
    Y,
    W,
    H,
    FontName,
    FontSize,
    Bold,
    Italic,
    UnderLine,
    BreakNum,
    BreakFontSize,
    LineHeight,
    FitParam,
    Align,
    InitValue,
};

// One value written to one item; a null value clears the field.
struct FieldWrite
{
    QString code;
    DesignerField field;
    QVariant value;
    bool operator==(const FieldWrite&) const = default;
};

// What the print designer reads and writes. Every value is bound; a list of writes is one transaction.
class DesignerStore final
{
public:
    static constexpr int maxPaperWidth = PaperLimits::maxWidth; // 0.1 mm
    static constexpr int maxPaperHeight = PaperLimits::maxHeight;

    explicit DesignerStore(QString connectionName = Database::mainConnection)
        : m_connection(std::move(connectionName))
    {
    }

    static QString columnOf(DesignerField field);
    static QVariant valueOf(const DesignerItem& item, DesignerField field);
    static void assign(DesignerItem& item, DesignerField field, const QVariant& value);

    // Fails with "模板不存在,ID=<id>" when the type has no row.
    Result<DesignerPage> page(int typeId) const;
    // The printable items of the type (NeedPrint not filtered), highest ShowOrd first; then the type's own
    // barcodes, QR codes, lines, boxes and captions that are no catalogue field, in the order they were added
    // (their label is their caption).
    Result<QList<DesignerItem>> items(const DesignerPage& page) const;
    // A code for a new item of this kind that no item of the type and no catalogue field uses: BARCODE1, QRCODE2,
    // LINE1, RECT3, LABEL1 …
    Result<QString> newItemCode(int typeId, const QString& ctlType) const;
    // Adds an item of the type; refused when the type already has an item of its code.
    Status addItem(const BillItem& item) const;
    // Removes the item of this code from the type.
    Status removeItem(int typeId, const QString& code) const;
    // Writes every value in one transaction. An item with more than one row, or without a row, is refused and
    // nothing is written.
    Status write(int typeId, const QList<FieldWrite>& writes) const;
    // The paper size typed in centimetres, in tenths of a millimetre; the height is checked first.
    static Result<QSize> paperSizeFromText(const QString& widthCm, const QString& heightCm);
    Status setPaperSize(int typeId, QSize tenthMm) const;
    // The category's sample text of an item (shared by every type of the category).
    Status setSample(const QString& category, const QString& code, const QString& text) const;

private:
    QSqlDatabase db() const { return Database::connection(m_connection); }
    QString m_connection;
};

} // namespace qsn

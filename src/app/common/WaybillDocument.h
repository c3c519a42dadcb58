#pragma once

#include "core/print/PageLayout.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <utility>

namespace qsn {

// What other windows may ask of an open waybill form, without knowing the form: its bill type, the values it
// prints, which fields it shows, and filling fields from elsewhere (a row of the batch list, a saved waybill).
// The batch window, the repeat print and the history work through this face of the form.
class WaybillDocument : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual int billTypeId() const = 0;
    // The bill type as the user chose it (the printed document's title).
    virtual QString billTypeLabel() const = 0;
    // The value each printed item takes from the form: nothing for a field that is missing or hidden.
    virtual FieldSource printedValues() const = 0;
    // Upper-case names of the fields the current bill type shows.
    virtual QSet<QString> shownFieldNames() const = 0;
    // Fills fields as the program does (no lookups start); the waybill counts as changed.
    virtual void fillFields(const QList<std::pair<QString, QString>>& values) = 0;
    // Asks whether to save typed, unsaved content before the form's waybill is replaced; true when it may go.
    virtual bool confirmClose() = 0;
    // Shows a saved waybill of the history.
    virtual void showSavedWaybill(const QString& typeDescribe, int recordId) = 0;

Q_SIGNALS:
    // The user chose another bill type (or the form closed: 0).
    void billTypeChanged(int typeId);
};

} // namespace qsn

#pragma once

#include "records/WaybillStore.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace qsn {

// Chooses a saved waybill to open again in the waybill form: the newest first, filtered by receiver, contact,
// waybill number or address.
class TfrmOpenCheck final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpenCheck(QWidget* parent = nullptr);

    void search();
    int rowCount() const;
    void selectRow(int row);
    // The chosen waybill; id 0 when none.
    int chosenId() const { return m_chosenId; }
    QString chosenTypeDescribe() const { return m_chosenType; }

private:
    void choose();
    QLineEdit* m_key = nullptr;
    QTableWidget* m_grid = nullptr;
    QList<WaybillSummary> m_rows;
    int m_chosenId = 0;
    QString m_chosenType;
};

} // namespace qsn

#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

namespace Ui {
class ContactReviewDialog;
}

namespace qsn {

// Shows the receivers recognised from a paste of many contacts, one row each, for the user to check, correct and
// untick before they go into the batch list.
class ContactReviewDialog final : public QDialog
{
    Q_OBJECT
public:
    // The receiver-list columns each row fills, in the order of the grid's columns (the pasted text comes last).
    static const QStringList& columns();

    // rows: one receiver-list row per contact (column → value), texts: the pasted text of each.
    ContactReviewDialog(const QList<QHash<QString, QString>>& rows, const QStringList& texts, QWidget* parent = nullptr);
    ~ContactReviewDialog() override;

    // The ticked rows as they stand after the user's corrections.
    QList<QHash<QString, QString>> chosenRows() const;

private:
    void updateCount();

    Ui::ContactReviewDialog* ui;
};

} // namespace qsn

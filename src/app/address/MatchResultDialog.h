#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QTableWidget;

namespace Ui {
class MatchResultDialog;
}

namespace qsn {

// Reviewing the destination texts (大头笔) derived for many batch-list rows: each row shows its rating, the
// destination and the address it came from; a destination cell offers the region candidates of its address, and a
// corrected destination is stored at once. The dialog frees itself when it closes.
class MatchResultDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit MatchResultDialog(QWidget* parent = nullptr);
    ~MatchResultDialog() override;

    // Empties the grid and sets up its header.
    void reset();
    // Appends a row (row id, destination, address); the destination is shortened as the splitter does it.
    void AddtoStringGrid(const QString& id, const QString& destination, const QString& address);

    // The rating of a destination: 未识别, ***过短, *****, ***过长.
    static QString rating(const QString& destination);
    static QString fiveStars() { return QStringLiteral("*****"); }

    // The destination cell editor: opens it over a row's destination, and stores its text (when changed).
    void editDestination(int row);
    void commitDestination();
    // Shows all rows (0), those not rated five stars (1) or only those (2).
    void showTab(int tab);

    QTableWidget* grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void colourRow(int row);
    void updateCount();

    std::unique_ptr<Ui::MatchResultDialog> ui;
    QTableWidget* m_grid = nullptr; // ui->SG1
    // The destination cell editor, laid over the cell being edited.
    QComboBox* m_cbSelect = nullptr;
    // The status bar's two panels: what was saved last, and how many rows are listed.
    QLabel* m_panel0 = nullptr;
    QLabel* m_panel1 = nullptr;
    QString m_origin;
    int m_editRow = -1;
};

} // namespace qsn

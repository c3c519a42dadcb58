#pragma once

#include <QDialog>

#include <functional>

namespace Ui {
class PrintOffsetDialog;
}

namespace qsn {

// The whole-page offset of one bill type (XMove, YMove), its template size, paper size and orientation. The arrows
// move the print by 1 mm and save at once; leaving an offset field saves too.
class PrintOffsetDialog final : public QDialog
{
    Q_OBJECT
public:
    // typeId: the bill type to show first (0 or less: the first in the list).
    explicit PrintOffsetDialog(int typeId, QWidget* parent = nullptr);
    ~PrintOffsetDialog() override;

    // What the buttons open: the printer dialog, the calibration for a bill type (none: the button is disabled
    // with "尚未提供").
    void setPrinterDialog(std::function<void()> open);
    void setCalibration(std::function<void(int typeId)> open);
    // Opens design mode for the bill type shown (the dialog closes first).
    void setDesignMode(std::function<void(int typeId)> open);
    // The printer whose own correction adds to the offsets (the locked waybill printer; empty: none).
    void setPrinter(const QString& printerName);
    // Puts the focus on the paper size and makes it editable (the paper command of the menu).
    void focusPaperSize();

    int typeId() const { return m_typeId; }
    // Loads the bill type of that name (the list's entry); false when there is none.
    bool loadType(const QString& typeName);
    // Saves the fields into the bill type; silently or with the messages of the save button.
    bool saveMove(bool silent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrow(int dx, int dy);
    void showCentimetres();
    // Shows the three corrections that add up on paper and their sum.
    void showCorrections();

    Ui::PrintOffsetDialog* ui;
    int m_typeId = 0;
    bool m_loading = false;
    QString m_printer;
    std::function<void()> m_openPrinterDialog;
    std::function<void(int)> m_openCalibration;
    std::function<void(int)> m_openDesignMode;
};

} // namespace qsn

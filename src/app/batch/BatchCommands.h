#pragma once

namespace qsn {

class PrintService;
class MainWindow;
class BatchPrintWindow;
class WaybillDocument;

// The batch list of a waybill form: made on first use, it belongs to the form and goes with it.
BatchPrintWindow* batchWindowOf(WaybillDocument& form, MainWindow* mainWindow, PrintService& printing);

// Connects batch printing (actPrintBatch: the form's sender with the receiver list) and repeat printing
// (actPrintRepeat: the form's waybill N times) to the main window's menu and the waybill form's buttons.
void installBatchCommands(MainWindow& mainWindow, PrintService& printing);

} // namespace qsn

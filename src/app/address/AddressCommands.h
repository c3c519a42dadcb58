#pragma once

#include "app/address/RecognitionWindow.h"

#include <functional>

namespace qsn {

class MainWindow;

// Connects the region manager (actAreaManage, 省市代码设置) and the postcode lookup (actPostcode, 邮政编码查询) to
// the main window's menu, and creates the recognition form, which lives until the program ends.
void installAddressCommands(MainWindow& mainWindow);

// The recognition form (created on first use when installAddressCommands has not created it).
RecognitionWindow& matchAddrForm();

// For the waybill form: opens the recognition form for a receiver or sender (batch mode off, the remark box
// cleared); handOver receives what the user hands over. True when something was handed over.
bool openMatchAddr(std::function<void(const MatchHandOver&)> handOver);
// For the batch list: opens the form in batch mode (hand-over to the entry row, also without closing).
bool openMatchAddrForBatch(std::function<void(const MatchHandOver&)> handOver);
// The waybill form's quick paste: recognises the text already in the form and hands it over without showing it.
bool quickMatchAddr(MatchTarget target, std::function<void(const MatchHandOver&)> handOver);

} // namespace qsn

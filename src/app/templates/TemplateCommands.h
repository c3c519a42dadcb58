#pragma once

namespace qsn {

class PrintService;
class MainWindow;

// Connects the template commands to the main window: the package import (menu entry actTemplateImport 快递单模板导入,
// tool button tbImport 新模板导入), the template manager and 设计模式. After an import open waybill forms list the
// templates again and keep their template.
void installTemplateCommands(MainWindow& mainWindow, PrintService& printing);

} // namespace qsn

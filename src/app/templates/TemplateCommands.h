#pragma once

namespace qsn {

class Tfm_Main;

// Connects the template package import (menu entry actTemplateImport 快递单模板导入, tool button tbImport 新模板导入)
// to the main window and shows the menu entry. After an import an open waybill form lists the templates again and keeps
// its template.
void installTemplateCommands(Tfm_Main& mainWindow);

} // namespace qsn

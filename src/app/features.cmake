# Dialogs and commands of the dictionary, currency and database maintenance areas, built into qsn_app.
set(QSN_APP_FEATURE_SOURCES
    dict/Commands.cpp
    dict/DictionaryCombo.cpp
    dict/DictionaryManager.cpp
    dict/DictionaryManager.ui
    dict/CurrencyDialog.cpp
    dict/CurrencyDialog.ui
    maintenance/MaintenanceCommands.cpp
)
# Libraries those sources need besides the ones qsn_app links already.
set(QSN_APP_FEATURE_LIBS qsn_model)

# Links the feature libraries into the program library once it exists (at the end of this folder).
function(qsn_link_app_features)
    if(TARGET qsn_app)
        target_link_libraries(qsn_app PUBLIC ${QSN_APP_FEATURE_LIBS})
    endif()
endfunction()
cmake_language(DEFER CALL qsn_link_app_features)

# The address area: region manager, recognition form and the result check dialog.
list(APPEND QSN_APP_FEATURE_SOURCES
    address/AddressCommands.cpp
    address/RegionManagerDialog.cpp
    address/RegionManagerDialog.ui
    address/MatchResultDialog.cpp
    address/MatchResultDialog.ui
    address/RecognitionWindow.cpp
    address/RecognitionWindow.ui
)
list(APPEND QSN_APP_FEATURE_LIBS qsn_regions qsn_online)

# The address book: its window, the entry editor and the main window's commands for them.
list(APPEND QSN_APP_FEATURE_SOURCES
    records/RecordsCommands.cpp
    records/AddressBookWindow.cpp
    records/AddressBookWindow.ui
    records/PersonEditorDialog.cpp
    records/PersonEditorDialog.ui
)

# Batch printing: the receiver list and the repeat dialog.
list(APPEND QSN_APP_FEATURE_SOURCES
    batch/BatchCommands.cpp
    batch/ContactReviewDialog.cpp
    batch/ContactReviewDialog.ui
    batch/BatchPrintWindow.cpp
    batch/BatchPrintWindow.ui
    batch/RepeatPrintDialog.cpp
    batch/RepeatPrintDialog.ui
)
list(APPEND QSN_APP_FEATURE_LIBS qsn_batch)
# The spreadsheet import: the import dialog, its rule editor and the entry point the lists call.
list(APPEND QSN_APP_FEATURE_SOURCES
    import/ImportDialogs.cpp
    import/SpreadsheetImportDialog.cpp
    import/SpreadsheetImportDialog.ui
    import/ImportRulesDialog.cpp
    import/ImportRulesDialog.ui
)
list(APPEND QSN_APP_FEATURE_LIBS qsn_sheetimport)

# Template management.
list(APPEND QSN_APP_FEATURE_SOURCES
    templates/TemplateManagerDialog.cpp
    templates/TemplateManagerDialog.ui
    templates/DesignModeDialog.cpp
    templates/DesignModeDialog.ui
    templates/DesignerCanvas.cpp
    templates/TemplateDesigner.cpp
    templates/TemplateDesigner.ui
)

# Template packages: the import form and the main window's import commands.
list(APPEND QSN_APP_FEATURE_SOURCES
    templates/TemplateCommands.cpp
    templates/TemplateImportDialog.cpp
    templates/TemplateImportDialog.ui
)
list(APPEND QSN_APP_FEATURE_LIBS qsn_templates)
# Print offsets and paper: the offset dialog, the printer dialog, the calibration and their menu commands.
list(APPEND QSN_APP_FEATURE_SOURCES
    print/PrintCommands.cpp
    print/CalibrationDialog.cpp
    print/CalibrationDialog.ui
    print/PrintOffsetDialog.cpp
    print/PrintOffsetDialog.ui
    print/PrinterSettingsDialog.cpp
    print/PrinterSettingsDialog.ui
)
list(APPEND QSN_APP_FEATURE_LIBS qsn_online)
# Online services: the service probe and the site's page in the online panel, the version check.
list(APPEND QSN_APP_FEATURE_SOURCES
    online/OnlineCommands.cpp
    shell/WebView.cpp
)
list(APPEND QSN_APP_FEATURE_LIBS qsn_online)
# Template download: the download form over the site's template list and archives.
list(APPEND QSN_APP_FEATURE_SOURCES
    online/TemplateDownloadDialog.cpp
    online/TemplateDownloadDialog.ui
)
list(APPEND QSN_APP_FEATURE_LIBS qsn_template_download)

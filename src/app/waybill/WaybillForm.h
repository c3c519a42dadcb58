#pragma once

#include "app/address/RecognitionWindow.h"
#include "app/common/WaybillDocument.h"
#include "core/common/IniFile.h"
#include "core/print/LayoutFile.h"
#include "core/print/PageLayout.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;

namespace Ui {
class WaybillForm;
}

namespace qsn {

class PartyAssist;
class PrintService;
class MainWindow;

// The waybill form: the template picture of the current bill type with the entry fields placed over it, the
// printing, saving, reopening and copying of one waybill.
class WaybillForm final : public WaybillDocument
{
    Q_OBJECT
public:
    static inline const QString receiverPrompt = QStringLiteral("单击我或红圈选择收件人...:)");

    WaybillForm(MainWindow* mainWindow, PrintService& printing, bool openedByUser = true, QWidget* parent = nullptr);
    ~WaybillForm() override;

    // ---- layout of the current bill type
    int currentTypeId() const { return m_typeId; }
    QString currentDescribe() const { return m_describe; }
    void initFormType();
    void loadParam(int typeId);
    void loadCheckBox();
    void setControlsPosition(int typeId, bool colourOnly);
    void setPosition(const QString& itemName);
    QString getItemCheckTitle() const;
    void setItemCheckTitle(const QString& text);
    void buildCommonBlocks();
    void reloadTypeNameList();
    bool selectTypeByDescribe(const QString& describe);
    void setCurrentCheckType(int typeId);
    int getCheckTypeIDByDescribe(const QString& describe) const;

    // ---- entry
    bool save();
    void saveClicked();
    void btNewClick();
    void btCloneAsClick();
    void loadSavedWaybill(const QString& typeDescribe, const QString& idText);
    void applyChosenDate();
    // Turns the typed amount into capitals in the chosen format; false (with a message, the typed text kept) when
    // it is not a number or has more digits than the format.
    bool convertAmount();
    int recordId() const { return m_recordId; }
    bool isSaved() const { return m_saved; }
    bool isFromHistory() const { return m_fromHistory; }
    // True when a field was changed since the last new waybill, save or reopening.
    bool hasUnsavedChanges() const { return m_dirty; }
    // Asks whether to save typed, unsaved content before the form goes: Yes saves (a failed save keeps the form),
    // No discards, Cancel keeps the form. True when the form may close. Closing the form asks the same.
    bool confirmClose() override;

    // Takes what the contact recognizer hands over into the receiver or sender fields.
    void applyMatchHandOver(const MatchHandOver& handOver);

    // ---- sender and receiver help (PartyAssist)
    PartyAssist* partyAssist() const { return m_assist; }
    // Fills the sender from the address book's default sender; true when there was one.
    bool loadDefaultSender();
    // Sets the receiver's destination code from a region text and a province.
    void setReceiverDestination(const QString& area, const QString& province);
    // Set while the form is filled by the program: field changes then start no lookups.
    bool isFilling() const { return m_filling; }
    void setFilling(bool filling) { m_filling = filling; }
    // A field was changed: the waybill is no longer what was saved.
    void markChanged();
    // Sets the font of the address memos by their number of lines and their height.
    void adjustMemoFonts();

    // ---- printing
    // Single print; returns true when a page was sent to the printer.
    bool printWaybill();
    void btPrintAndSaveClick();
    // Prints the waybill into a PDF file (asks for the name when empty).
    bool printToPdf(const QString& fileName = {});
    // Prints the waybill with the template picture under it, to hold against a real form.
    bool printAlignment();
    void showPreview();
    // The text a field prints: nothing when the field is missing or hidden.
    std::optional<QString> printableValue(const QString& itemName) const;

    // ---- what other windows ask of the form
    int billTypeId() const override { return m_typeId; }
    QString billTypeLabel() const override;
    FieldSource printedValues() const override;
    QSet<QString> shownFieldNames() const override;
    void fillFields(const QList<std::pair<QString, QString>>& values) override;
    void showSavedWaybill(const QString& typeDescribe, int recordId) override;
    // ---- access for the shell, the assistance dialogs and tests
    QWidget* templatePanel() const;
    QWidget* field(const QString& name) const;
    QString fieldText(const QString& name) const;
    void setFieldText(const QString& name, const QString& text);
    MainWindow* mainWindow() const { return m_main; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildFields();
    void buildOptionBar();
    void buildOverlays();
    void openOverlay(QWidget* target);
    bool askToSaveChanges(const QString& caption);
    void restoreTypeSelection();
    void resetAmountMemory();
    void openDefaultType();
    void switchToType(int typeId, const QString& describe);
    void applyItemLayout(QWidget* control, const ItemScreenLayout& layout);
    void fillDictionaryLists();
    void fillDictionaryList(QComboBox* box, const QString& dictName, const QString& scope, const QString& editEntry);
    void dictionaryEntryChosen(QComboBox* box, const QString& dictName, const QString& scope, const QString& editEntry);
    void adaptReceiverAddress();
    void applyDateOption();
    void applySenderOnlyOption();
    void applyInputColor();
    void saveFormOptions(bool announce);
    void writeWindowPosition();
    void placeToolBar(bool atTop);
    void setCaption(const QString& caption);
    // Prints the waybill to the printer, or into a PDF file when pdfFile is given (asked for when empty).
    bool runPrint(const QImage& background, std::optional<QString> pdfFile = std::nullopt);
    bool dateCheck();
    QImage templatePicture() const;

    std::unique_ptr<Ui::WaybillForm> ui;
    MainWindow* m_main;
    PrintService& m_printing;
    PartyAssist* m_assist = nullptr;
    bool m_openedByUser;
    int m_typeId = 0;
    int m_loadedTypeId = 0;
    QString m_describe;
    int m_recordId = -1;
    bool m_saved = false;
    bool m_fromHistory = false;
    bool m_saveMessages = true;
    bool m_filling = false;
    bool m_dirty = false;  // a field changed since the last new, save or reopening
    QString m_typedAmount; // the amount as typed into 金额大写1, for this waybill only
    QString m_amountShown; // what the form itself last put into 金额大写1
    int m_inputColor = 12181401;
    std::optional<IniFile> m_layoutFile;

    QDateEdit* m_selDate = nullptr;
    bool m_barAtTop = true;
    QHash<QString, QWidget*> m_fields; // by upper-case name
    QHash<QWidget*, QComboBox*> m_overlayOf;                      // field → its drop-down overlay
    QHash<QComboBox*, QPointer<QWidget>> m_overlayTarget;         // overlay → the field it was opened over
    QHash<QComboBox*, std::pair<QString, QString>> m_overlayDict; // overlay → dictionary, edit entry

    // Gives Alt+S inside the form to the save button.
    class SaveShortcutFilter final : public QObject
    {
    public:
        SaveShortcutFilter(QWidget* form, QPushButton* save) : QObject(form), m_form(form), m_save(save) {}
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        QWidget* m_form;
        QPointer<QPushButton> m_save;
    };
    SaveShortcutFilter* m_saveShortcut = nullptr;
    QList<QCheckBox*> m_freeBoxes;
    QString m_checkMark = QStringLiteral("√"); // what a ticked box prints on the current bill type
};

} // namespace qsn

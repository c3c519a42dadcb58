#pragma once

#include "app/common/AppServices.h"
#include "core/storage/ConfigStore.h"
#include "core/storage/PersonTable.h"
#include "core/storage/ProgramSettings.h"

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;
class QTimer;
class QToolBar;

namespace qsn {

class WaybillDocument;
class WebView;

class LoginPanel;

// The main window: owns the database connections, the settings, the option menu, the command map and the system
// timer, and offers the shared services every dialog uses. Exactly one document window (the waybill form) exists at
// a time.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(AppServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. Returns false when the program must end (the reason was shown and logged).
    bool startUp();
    // What happens when the window is shown: the login panel.
    void afterShow();
    // What waits until the window has painted: the background picture, the printer list and the locked printer.
    void finishStartUp();
    // Selects the locked waybill printer (configuration defaultprinter) among the installed ones, letter case ignored.
    void setDefaultPrinter();
    // The installed printer that is locked for waybills; empty when none is locked or it is not installed.
    QString lockedPrinter() const { return m_lockedPrinter; }
    // Whether the login panel covers the window.
    bool isLocked() const;
    // True once terminateApp was called; main() then leaves without running the event loop.
    bool terminating() const { return m_terminating; }

    // ---- state
    bool dataFileMissing() const { return m_dataFileMissing; }
    int tickCount() const { return m_tickCount; }
    void setTickCount(int value) { m_tickCount = value; }
    QDate startDate() const { return m_startDate; }
    QString versionShort() const { return m_versionShort; }
    QString versionMedium() const { return m_versionMedium; }
    QString versionFull() const { return m_versionFull; }
    bool useDefaultSender() const { return m_options.useDefaultSender; }
    const SystemOptions& options() const { return m_options; }


    // ---- services
    // What the program's windows share; the command installers hand it to the windows they open.
    AppServices& services() const { return m_services; }
    // Adds a sender or receiver (kind "收件人" or another) to the address book, unless one of that name and contact
    // exists (its editor opens then); says how it went.
    void savePerson(const QString& kind, const PersonEntry& entry);
    void terminateApp(const QString& reason);
    // Reads the options again and shows them in the option menu.
    void loadOptions();

    // ---- commands
    void openWaybillForm();
    QMdiSubWindow* documentWindow() const;
    // The waybill form in front; null when none is open.
    WaybillDocument* currentDocument() const;
    // The bill type of the waybill form in front; 0 when none is open.
    int currentBillTypeId() const;
    // Closes every document window; false when one stayed open (its user cancelled the save question).
    bool closeAllDocuments();
    void timerSystemTick();
    void showFirstUseGuide();
    static QStringList firstUseGuideLines();
    QAction* action(const QString& objectName) const;
    QMdiArea* mdiArea() const { return m_mdi; }

    // ---- seams for the parts built on top of the shell
    // Creates the waybill form (a document window). Without one, a plain document stands in.
    void setDocumentFactory(std::function<QWidget*(MainWindow*)> factory) { m_documentFactory = std::move(factory); }
    // The view that shows the site's page in the online panel (owned by the panel from then on).
    void setOnlineView(WebView* view);
    WebView* onlineView() const { return m_webBrowser; }
    // The probe's answer: online shows the site's page, offline the "not connected" text.
    void setOnline(bool online);
    bool isOnline() const { return m_online; }
    // Runs the service probe once (the timer calls it on the first tick above 2).
    void setProbeRunner(std::function<void()> runner) { m_probeRunner = std::move(runner); }
    bool probeCreated() const { return m_probeCreated; }
    // Runs the version check when the window closes.
    void setVersionCheck(std::function<void()> check) { m_versionCheck = std::move(check); }
    // Opens the address-book entry editor for an existing row (saveCurrentPerson).
    void setPersonEditor(std::function<void(int id)> editor) { m_personEditor = std::move(editor); }
    // Opens the dictionary manager on a dictionary ("all" or a bill type id as scope).
    void setDictionaryManager(std::function<void(const QString& name, const QString& scope)> manager)
    {
        m_dictManager = std::move(manager);
    }
    void gotoDictManage(const QString& name, const QString& scope);
    // Connects a later command to its menu entry, which becomes enabled. Until then an entry without a handler is
    // disabled with the tooltip "尚未提供".
    void setCommandHandler(const QString& actionName, std::function<void()> handler);
    bool isCommandBuilt(const QString& name) const;
    // A command that acts on a waybill form: the form's own buttons pass the form, the menu entry of the same name
    // passes the form in front. Without a form the menu says messageWithoutDocument, or passes null when it is
    // empty.
    void setDocumentCommand(const QString& name, std::function<void(WaybillDocument*)> handler,
                            const QString& messageWithoutDocument = {});
    // Runs a command for a form; false when no such command is built.
    bool runDocumentCommand(const QString& name, WaybillDocument* document);
    bool isDocumentCommandBuilt(const QString& name) const { return m_documentHandlers.contains(name); }

Q_SIGNALS:
    // The locked waybill printer found or changed (empty: the system's default).
    void lockedPrinterChanged(const QString& printer);
    // The options were read or one was switched.
    void optionsChanged(const qsn::SystemOptions& options);
    // The login panel was passed: the window is open to work.
    void unlocked();

public:

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Command;
    void buildUi();
    void buildMenus();
    QAction* makeAction(QMenu* menu, const Command& c);
    void runCommand(const QString& name);
    void toggleOption(const QString& actionName, const QString& key);
    void fillOnlineLabel();
    void showBackground();
    void fillPrinterList();
    LoginPanel* loginPanel();
    void placeLoginPanel();
    void updateCommandAvailability(const QString& name);
    bool remembersFace(const QObject* object) const;
    void unlockAfterLogin();
    void changePassword();
    void layoutBackground();
    void quitWithConfirmation();
    void restartProgram();
    void lockScreen();
    void startCalculator();
    void showHelp();
    void showAbout();
    void toggleToolBar();
    void toggleOnlinePanel();
    void refreshFromPopup();
    void forwardToDocument(const QString& buttonName, const QString& messageWithoutDocument);

    AppServices& m_services;
    SystemOptions m_options;
    bool m_dataFileMissing = false;
    bool m_terminating = false;
    bool m_regionSyncPending = false; // the upgrade asked for the region manager
    int m_tickCount = 0;
    QDate m_startDate;
    QString m_versionShort, m_versionMedium, m_versionFull;
    bool m_probeCreated = false;

    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_image1 = nullptr;
    QLabel* m_image2 = nullptr;
    QComboBox* m_cbPrinters = nullptr;
    LoginPanel* m_panelLogin = nullptr;
    QFrame* m_panelAd = nullptr;
    QLabel* m_labelX = nullptr;
    WebView* m_webBrowser = nullptr; // the site's page in the online panel
    QVBoxLayout* m_adLayout = nullptr;
    bool m_online = false;
    QLabel* m_statusPanels[3] = {};
    QMenu* m_popupMenu = nullptr;
    QTimer* m_timerSystem = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, std::function<void()>> m_handlers;
    QHash<QString, std::function<void(WaybillDocument*)>> m_documentHandlers;
    QSet<QString> m_fixedDisabled;
    QString m_lockedPrinter;

    std::function<QWidget*(MainWindow*)> m_documentFactory;
    std::function<void()> m_probeRunner;
    std::function<void()> m_versionCheck;
    std::function<void(int)> m_personEditor;
    std::function<void(const QString&, const QString&)> m_dictManager;
};

} // namespace qsn

/*
 * Sets up process-wide state before any window exists, and records start-up errors. The prompter,
 * URL opener and busy indicator are function-level statics, so the objects handed to install last
 * until the program ends.
 */
#include "app/shell/AppStart.h"

#include "app/common/BusyDialog.h"
#include "core/common/Clock.h"
#include "core/common/TextUtil.h"
#include "app/common/WidgetPrompter.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qsn::AppStart {

void prepareApplication()
{
    // Later default-constructed QLocale objects use the system locale.
    QLocale::setDefault(QLocale::system());
    // Qt's own dialog texts (确定, 是, 否, 取消) in Chinese, whatever the system language.
    static QTranslator qtTexts;
    // When the Qt translation file cannot be loaded, no translator is installed and Qt's own texts
    // stay untranslated.
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    QApplication::setApplicationName(QStringLiteral("青隼快递打印"));
    QApplication::setOrganizationName(QStringLiteral("QingSun"));
    static WidgetPrompter prompter;
    Prompter::install(&prompter);
    static DesktopUrlOpener opener;
    UrlOpener::install(&opener);
    static BusyDialog busy;
    BusyIndicator::install(&busy);
}

void recordStartError(const QString& message)
{
    // The stored text is the date in the system's short format, then a colon, then the message.
    const QString text = QLocale::system().toString(Clock::instance().now().date(), QLocale::ShortFormat) +
                         QLatin1Char(':') + message;
    writeRegistryString(QStringLiteral("QingSun"), QStringLiteral("QSN_KDD"), QStringLiteral("StartError"), text);
}

} // namespace qsn::AppStart

/*
 * Gathers the services the windows share around ConfigStore and ProgramSettings; window sizes and
 * places live in the user ini file, keyed by object name. Every message, question and value prompt
 * goes through Prompter. UrlOpener opens local files and service-site pages, and any address that
 * is not trusted is swapped for the site's error page. Waybill numbers are asked for through
 * Prompter and written through WaybillStore, either one number or a series built by numberSeries.
 * m_startDate is fixed at construction and chooses the day the log is kept by.
 */
#include "app/common/AppServices.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/common/ServiceSite.h"
#include "core/common/TextUtil.h"
#include "core/common/UrlOpener.h"
#include "common/Version.h"
#include "core/records/NumberSeries.h"
#include "core/records/WaybillStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QUrlQuery>
#include <QWidget>

#include <climits>

namespace qsn {

// Taken once, so the log keeps using the day of the month the program started, even after
// midnight.
AppServices::AppServices(QObject* parent) : QObject(parent), m_startDate(Clock::instance().now().date()) {}

AppServices::~AppServices() = default;

void AppServices::setINIConfigByname(const QString& name, const QString& value)
{
    const Status s = m_settings.setINIConfigByname(name, value);
    if (!s.ok())
        alert(tr("写入配置文件失败：") + s.error(), tr("错误"));
}

void AppServices::restorePlace(QWidget* form)
{
    // Maximised, minimised or full-screen windows are neither restored nor saved, so the stored
    // size stays the normal one.
    if (!form || form->windowState() != Qt::WindowNoState)
        return;
    IniFile* ini = m_settings.userIniFile();
    if (!ini)
        return;
    // The ini section is the object name in upper case; windows with the same object name share
    // one entry.
    const QString section = form->objectName().toUpper();
    int w = ini->readInteger(section, QStringLiteral("FormWidth"), form->width());
    int h = ini->readInteger(section, QStringLiteral("FormHeight"), form->height());
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The size is first clipped to the screen, then raised to the minimum size. A saved width
        // of 2500 on a 1920-wide screen becomes 1920.
        w = qMin(w, screen->geometry().width());
        h = qMin(h, screen->geometry().height());
    }
    form->resize(qMax(w, form->minimumWidth()), qMax(h, form->minimumHeight()));
    // The place on the screen, when it was saved and the whole window still fits there.
    const int left = ini->readInteger(section, QStringLiteral("FormLeft"), INT_MIN);
    const int top = ini->readInteger(section, QStringLiteral("FormTop"), INT_MIN);
    if (screen && form->isWindow() && left != INT_MIN && top != INT_MIN &&
        screen->availableGeometry().contains(QRect(QPoint(left, top), form->size())))
        form->move(left, top);
}

void AppServices::savePlace(QWidget* form)
{
    if (!form || form->windowState() != Qt::WindowNoState)
        return;
    IniFile* ini = m_settings.userIniFile();
    if (!ini)
        return;
    const QString section = form->objectName().toUpper();
    ini->writeInteger(section, QStringLiteral("FormWidth"), form->width());
    ini->writeInteger(section, QStringLiteral("FormHeight"), form->height());
    // Child widgets store only their size.
    if (form->isWindow()) {
        ini->writeInteger(section, QStringLiteral("FormLeft"), form->x());
        ini->writeInteger(section, QStringLiteral("FormTop"), form->y());
    }
    (void)m_settings.flushUserIniFile();
}

bool AppServices::alert(const QString& text, const QString& caption, bool askYesNo)
{
    // An empty caption shows nothing and returns false.
    if (caption.isEmpty())
        return false;
    QString shown = text;
    // \r\n is replaced before lone \r, so a CRLF becomes one line break, not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (askYesNo)
        return Prompter::instance().ask(shown, caption);
    Prompter::instance().message(shown, caption, Prompter::Icon::Information);
    return false;
}

QString AppServices::askValue(const QString& title, const QString& tip, const QString& returnType,
                              const QString& defaultValue)
{
    return Prompter::instance().input(title, tip, returnType, defaultValue).value_or(QString());
}

bool AppServices::openLocalFile(const QString& path, const QString& parameters)
{
    UrlOpener* opener = UrlOpener::instance();
    if (!opener)
        return false;
    // Separators are normalised before the file URL is built; any parameters become its query.
    QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(path));
    if (!parameters.isEmpty())
        url.setQuery(parameters);
    return opener->open(url);
}

bool AppServices::openUrl(const QString& url, const QString& parameters)
{
    if (!ServiceSite::isConfigured()) {
        alert(ServiceSite::notConfiguredMessage(), tr("提示"));
        return false;
    }
    QString text = url.trimmed();
    if (!parameters.isEmpty())
        text += (text.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) + parameters;
    QUrl target(text);
    if (!ServiceSite::isTrustedUrl(target, ServiceSite::host(), ServiceSite::trustedHosts()))
        target = ServiceSite::page(QStringLiteral("/?help=errorurl"));
    UrlOpener* opener = UrlOpener::instance();
    return opener && opener->open(target);
}

QString AppServices::productInfoUrlParam() const
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("pname"), QString::fromLatin1(version::productCode));
    q.addQueryItem(QStringLiteral("ver"), getVersionText(4));
    q.addQueryItem(QStringLiteral("os"), QStringLiteral("linux"));
    q.addQueryItem(QStringLiteral("qt"), QString::fromLatin1(qVersion()));
    // Fully encoded so the result can be appended to a URL as is.
    return q.toString(QUrl::FullyEncoded);
}

void AppServices::log(const QString& key, const QString& message)
{
    (void)m_settings.logApp(key, message, m_startDate.day());
}

void AppServices::setCurrentUser(const QString& name)
{
    m_user = name;
}

int AppServices::assignWaybillNumbers(const QList<int>& ids, const QString& suggested, const QString& table)
{
    if (ids.isEmpty())
        return 0;
    WaybillStore store;
    // A single record gets a typed or scanned number; several records get a series.
    if (ids.size() == 1) {
        const QString number = Prompter::instance()
                                   .input(tr("补录单号"), tr("请输入或扫描快递面单的快递单号:"), QString(), suggested)
                                   .value_or(QString())
                                   .trimmed();
        if (number.isEmpty())
            return 0;
        // 24 characters are accepted; 25 or more are refused before anything is written.
        if (number.size() >= 25) {
            alert(tr("快递单号不能超过24个数字或字母"), tr("提示"));
            return 0;
        }
        const Status written = store.setNumber(table, ids.first(), number);
        if (!written.ok()) {
            alert(tr("补录单号失败：") + written.error(), tr("错误"));
            return 0;
        }
        return 1;
    }
    const QString first = Prompter::instance()
                              .input(tr("连录自然顺序单号"), tr("请输入或扫描第1条的快递单号(首尾可含字母):"), QString(), suggested)
                              .value_or(QString())
                              .trimmed();
    if (first.isEmpty())
        return 0;
    // numberSeries yields one number per id starting from the first; it is empty when the number
    // has no digits.
    const QStringList numbers = numberSeries(first, int(ids.size()));
    if (numbers.isEmpty()) {
        alert(tr("快递单号中没有数字，无法连续编号！"), tr("提示"));
        return 0;
    }
    // Events are processed every tenth record, so the window keeps repainting during a long
    // series.
    const WaybillStore::SeriesResult result = store.setNumbers(table, ids, numbers, [](int done) {
        if (done % 10 == 0)
            QCoreApplication::processEvents();
    });
    if (!result.ok()) {
        alert(tr("连录单号失败，共写入 %1 个单号。").arg(result.written) + QStringLiteral("\r") + result.error,
              tr("错误"));
        // A partial failure still returns how many numbers were written before the error.
        return result.written;
    }
    alert(tr("连录单号成功，共连录 %1 个单号。连录后可以导出到Excel备查。").arg(result.written), tr("提示"));
    return result.written;
}

} // namespace qsn

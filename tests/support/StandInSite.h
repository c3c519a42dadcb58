#pragma once

#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace qsn::test {

// The service site as the tests stand it in: a LocalHttpServer that answers the site's pages. Each online function
// adds its pages through route(); the template download's pages are built in: the template list and the archives.
class StandInSite final
{
public:
    struct Template
    {
        QString tid;
        QString name; // "checktype"
        QString fsize;
        QString urlFile; // as the list gives it, e.g. "/down/a.zip"
    };

    StandInSite();

    bool start() { return m_server.start(); }
    LocalHttpServer& server() { return m_server; }
    // "http://127.0.0.1:<port>"
    QString address() const { return m_server.url(); }
    QString host() const { return QStringLiteral("127.0.0.1"); }

    // Makes the program folder use this site (setting ServiceSite of config/config.ini).
    bool configure(const QString& programFolder) const;

    // Any page of the site.
    void route(const QByteArray& path, const LocalHttpServer::Response& response) { m_server.route(path, response); }
    void route(const QByteArray& path, LocalHttpServer::Handler handler) { m_server.route(path, std::move(handler)); }

    // The template list page answers with these templates.
    void setTemplates(const QList<Template>& templates);
    // The template list page answers with exactly this (hostile and broken answers).
    void setListAnswer(const LocalHttpServer::Response& response);
    static QByteArray listXml(const QList<Template>& templates);
    // The ids asked for by the last template list request; empty before one.
    QString lastRequestedIds() const;

    // Serves bytes at path; shape gives the status, the mode (slow, stall, …) and whether Range is honoured.
    void addArchive(const QByteArray& path, const QByteArray& bytes, LocalHttpServer::Response shape = {});

private:
    LocalHttpServer m_server;
};

// A zip archive made for a test, hostile entries included.
struct ZipEntry
{
    enum class Kind { File, Directory, Symlink };
    QString name;    // stored as it is: "../x.hwk", "/abs.hwk" and "a\\b.hwk" too
    QByteArray data; // the content, or the link target
    Kind kind = Kind::File;
    bool store = false; // stored without compression (else deflated)
};
QByteArray makeZip(const QList<ZipEntry>& entries);

// Random bytes (incompressible): padding that brings an archive past the smallest accepted size.
QByteArray noise(qsizetype bytes, quint32 seed = 1);

// A template package of the named bill types of the program folder's database (opened as the main connection by the
// caller), exported with the program's own package writer. Each type gets a picture when it has none.
QByteArray exportPackage(const QStringList& typeNames, const QString& programFolder);

// A template archive: the packages under their names plus a stored padding entry, so that the whole is past the
// smallest accepted archive size.
QByteArray templateArchive(const QList<QPair<QString, QByteArray>>& packages, qsizetype padding = 60 * 1024);

} // namespace qsn::test

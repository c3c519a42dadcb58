// Template packages: SQLite files from outside, read by the package reader with its checks.
#include "FuzzSupport.h"

#include "core/model/TemplatePackageReader.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace qsn;

// Runs once before any input. It builds the application and an in-memory catalogue under the name
// "fuzz-catalogue", which each input's checkLoadedType looks up.
extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    fuzz::makeApplication((*argv)[0]);
    // The field catalogue the checks compare item codes with.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz-catalogue"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    // If the database does not open, no catalogue tables exist, and the inputs still run.
    if (db.open()) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE NameDict (CheckTypeName TEXT, CtlName TEXT)"));
        q.exec(QStringLiteral("INSERT INTO NameDict VALUES ('快递单', 'ZDSJR'), ('快递单', 'ZDSJRAREA')"));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader wants a path, so each input overwrites the same scratch file.
    const QString file = fuzz::writeInput(fuzz::bytesOf(data, size), QStringLiteral("input.qsn"));
    TemplatePackageReader package;
    package.setPackagePath(file);
    if (!package.openPackage())
        return 0;
    auto names = package.packageTypeNames();
    if (!names)
        return 0;
    // At most four types are loaded per input, which bounds the work a package listing many types
    // can cause.
    for (const QString& name : names.value().mid(0, 4)) {
        if (!package.loadPackageType(name))
            continue;
        package.upgradePackage();
        const Status checked = package.checkLoadedType(QStringLiteral("fuzz-catalogue"));
        auto items = package.openPackageItems();
        // A type that fails the checks is not asserted on, but its configs are still read below.
        if (checked) {
            // What passes the checks lies on the paper.
            fuzz::require(package.checkTypeID() > 0 && items.ok() && !items->isEmpty());
            for (const PackageItem& i : items.value())
                fuzz::require(i.w >= Length() && i.h >= Length());
        }
        (void)package.openPackageConfigs();
    }
    package.closePackage();
    return 0;
}

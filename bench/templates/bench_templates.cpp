// Template packages: writing the three shipped waybill types into a package and importing the whole package back
// (every check, one transaction per type, the pictures), against copying the same package file byte for byte.
//   build/bench/templates/bench_templates [rounds]     (default 20)

#include "core/common/AppRoot.h"
#include "core/model/BillType.h"
#include "core/storage/Database.h"
#include "core/templates/TemplatePackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace qsn;

int main(int argc, char* argv[])
{
    // Offscreen unless the caller set a platform; this must come before QGuiApplication is
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // An unreadable or non-positive round count becomes 1; with no argument, 20 rounds run.
    const int rounds = argc > 1 ? qMax(1, std::atoi(argv[1])) : 20;
    QTemporaryDir home;
    QDir(home.path()).mkpath("data");
    QDir(home.path()).mkpath("Image");
    // QFile::copy carries over the source's permissions, so the copy is made owner read-write in
    // case the seed database is read-only.
    QFile::copy(QStringLiteral(QSN_SEED_DB), home.filePath("data/epdata.ini"));
    QFile::setPermissions(home.filePath("data/epdata.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    AppRoot::setPath(home.path());
    if (!Database::openMain()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    // Scanned waybill pictures are about this size.
    QImage picture(1740, 960, QImage::Format_RGB32);
    // Fills every pixel with a varying colour so the JPEG has real content. For example, pixel
    // (10, 20) is (70, 60, 30).
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x + y) % 256));
    }
    QStringList names = BillType::listTypeNames();
    // Saves one picture per type under the file name that type's imgFile gives, inside Image.
    for (const QString& name : names)
        picture.save(home.filePath("Image/" + BillType::findByTypeName(name)->imgFile()), "JPEG", 85);

    const QString package = home.filePath("bench.qsn");
    QElapsedTimer t;
    qint64 exportNs = 0, importNs = 0, copyNs = 0;
    for (int r = 0; r < rounds; ++r) {
        // The type names are listed again each round, after the previous round's import.
        names = BillType::listTypeNames();
        t.start();
        // Export, import and copy each restart the timer, so the three sums hold only their own
        // calls. A failed export or import exits with status 1.
        auto written = TemplatePackage::exportTypes(names, package);
        exportNs += t.nsecsElapsed();
        if (!written) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(written.error()));
            return 1;
        }
        t.start();
        auto imported = BillType::importPackage(package, Database::mainConnection, home.path());
        importNs += t.nsecsElapsed();
        if (!imported) {
            std::fprintf(stderr, "import failed: %s\n", qPrintable(imported.error()));
            return 1;
        }
        // QFile::copy does not overwrite an existing file, so the previous round's copy is removed
        // first.
        QFile::remove(home.filePath("copy.qsn"));
        t.start();
        QFile::copy(package, home.filePath("copy.qsn"));
        copyNs += t.nsecsElapsed();
    }
    // The type count is the one listed in the last round.
    std::printf("package of %lld types, %.1f KiB\n", static_cast<long long>(names.size()),
                QFileInfo(package).size() / 1024.0);
    // Each figure is the sum over all rounds divided by the round count, in milliseconds.
    std::printf("export: %.2f ms per package\n", exportNs / 1e6 / rounds);
    std::printf("import (check, replace, pictures): %.2f ms per package\n", importNs / 1e6 / rounds);
    std::printf("bare file copy of the package: %.3f ms\n", copyNs / 1e6 / rounds);
    return 0;
}

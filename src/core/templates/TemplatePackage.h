#pragma once

#include "core/common/Result.h"
#include "core/storage/Database.h"

#include <QString>
#include <QStringList>

namespace qsn {

// Writes bill types into a template package: a SQLite file with the tables _CKTypeTable (one row per type, the
// picture as JPEG bytes in Img_Bytes), _CKControl (the items) and _Config (the version row and the configuration
// rows of each type), which the package reader TemplatePackageReader reads back unchanged.
class TemplatePackage final
{
public:
    TemplatePackage() = delete;

    struct Written
    {
        QStringList typeNames;
        int items = 0;
        int configs = 0;
    };

    // The format version written into packages.
    static QString formatVersion() { return QStringLiteral("3.0"); }

    // Writes the named types (full names) with their items, configuration rows (DMTable rows of the type) and
    // pictures (Image/ of the program folder; a picture that is not JPEG is converted) into file, which must end in
    // .qsn or .hwk. The file is written beside its final place and takes its name only when complete; on failure
    // nothing is left behind and an existing file stays as it was.
    static Result<Written> exportTypes(const QStringList& typeNames, const QString& file,
                                       const QString& connectionName = Database::mainConnection,
                                       const QString& programFolder = QString());
};

} // namespace qsn

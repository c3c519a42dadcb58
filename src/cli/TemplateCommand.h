#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli template list   --home DIR
//     one JSON object per line for every bill type, in name order: CheckTypeID, TypeName, TypeFirstName,
//     TypeDescribe, ImgFile, IsDefault, IsCommon, ShowOrd, PWidth, PHeight
// qsnkdd-cli template export --home DIR --type NAME [--type NAME …] --out FILE.qsn
//     one JSON object: {"file":…, "types":[…], "items":N, "configs":N}
// qsnkdd-cli template import --home DIR --file FILE.qsn [--type NAME] [--name NEW_DESCRIPTION]
//     every type of the package (or only --type), an existing type of the same name replaced; --name imports one
//     type under another description. One JSON object: {"file":…, "imported":[{"typeName","checkTypeID","imgFile",
//     "replaced","items","configs"}…]}
// qsnkdd-cli template download --home DIR --ids TEXT
//     asks the configured service site for the templates of those ids, downloads and unpacks their archives and
//     imports every bill type of the packages found. One JSON object: {"listed":N,"downloaded":N,"imported":N,
//     "types":[…]}; when a template could not be downloaded, unpacked or imported the reasons go to stderr and the
//     exit code is 1 (the JSON object is written all the same).
// Failures: a Chinese message on stderr and exit code 1 (2 for wrong arguments).
int templateCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli

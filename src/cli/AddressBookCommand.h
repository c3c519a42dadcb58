#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli addressbook --home DIR [--keyword TEXT] [--group NAME] [--type 发件单位|收件单位]
// Prints one JSON object per address-book entry, keys in the order of the table's columns.
int addressBookCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli

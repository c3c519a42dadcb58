#pragma once

#include <QStringList>
#include <QTextStream>

namespace qsn::cli {

// qsnkdd-cli recognize [--home DIR] [--jsonl]
// Reads one pasted text from standard input (or, with --jsonl, one JSON string per line) and prints one JSON object
// per text with company, name, phone, mobile, zip, country, province, city, district, address, remark and
// destination. The program folder's database supplies the region table, the user's rewrites and the options.
int recognizeCommand(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int recognizeCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// qsnkdd-cli split-address [--home DIR] [--jsonl]
// Prints region, province, city and district of an address read from standard input.
int splitAddressCommand(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int splitAddressCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qsn::cli

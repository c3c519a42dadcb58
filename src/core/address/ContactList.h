#pragma once

#include <QString>
#include <QStringList>

// A paste that holds many contacts (a chat message with one order per block, a copied spreadsheet column with one
// order per line) cut into one text per contact, for the contact recognizer to read one at a time.
namespace qsn::ContactList {

// The contacts of a pasted text, in order:
//  - blocks separated by blank lines (or lines of dashes, equals signs or stars) are one contact each;
//  - within one block, lines that each hold a telephone number and a name or address are one contact each;
//  - lines where every contact takes the same number of lines, the telephone at the same place in each, are cut
//    into those groups;
//  - anything else is one contact.
// Texts without a telephone number are left out when other contacts have one (a greeting, a line of thanks).
QStringList split(const QString& pasted);

// Whether a line holds a telephone number (a mobile number, a landline with its area code, or a Hong Kong, Macao
// or Taiwan number with its region code), blanks and dashes inside the number allowed.
bool hasPhone(const QString& line);

} // namespace qsn::ContactList

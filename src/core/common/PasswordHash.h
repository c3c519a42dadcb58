#pragma once

#include <QString>

namespace qsn::PasswordHash {

// Stored form of a login password: "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>", made with a fresh
// random salt. The password text is used exactly as given (callers trim it first).
QString make(const QString& password, int iterations = 0);

// Whether a stored value is in the form make() writes (as opposed to a password kept as plain text by an older
// version of the program).
bool isHashed(const QString& stored);

// Whether the password matches a value written by make(). Always false for a value that is not hashed.
bool verify(const QString& password, const QString& stored);

// Iterations used by make() when none is given.
int defaultIterations();

} // namespace qsn::PasswordHash

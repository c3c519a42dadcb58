/*
 * Turns a login password into a stored PBKDF2-HMAC-SHA256 string and checks passwords against such
 * strings. make() draws a random salt, derives a 32-byte key through derive() and joins the
 * scheme, iteration count, salt and key with '$'. isHashed() and verify() both run parse() on the
 * stored value. verify() then derives again with the stored salt and count and compares the keys
 * with equalInConstantTime(). Nothing is kept between calls.
 */
#include "core/common/PasswordHash.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <nettle/pbkdf2.h>

namespace qsn::PasswordHash {

namespace {

// The first '$' field of every stored value; parse() refuses any other tag.
const QLatin1String kScheme("pbkdf2-sha256");
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;
// A login happens once per start; this keeps a check near a tenth of a second on an office PC.
constexpr int kIterations = 150000;
// Stored values with absurd counts are refused rather than run for minutes.
constexpr int kMaxIterations = 10000000;

// The password's UTF-8 bytes are hashed, so the same text gives the same key on every platform;
// the key length is fixed at kKeyBytes, which parse() also demands of stored keys.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray key(kKeyBytes, '\0');
    pbkdf2_hmac_sha256(size_t(pw.size()), reinterpret_cast<const uint8_t*>(pw.constData()), unsigned(iterations),
                       size_t(salt.size()), reinterpret_cast<const uint8_t*>(salt.constData()), size_t(key.size()),
                       reinterpret_cast<uint8_t*>(key.data()));
    return key;
}

// XORs every byte pair into diff instead of stopping at the first difference, so the time taken
// depends only on the length and not on where the keys differ.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

struct Parts
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Example: "pbkdf2-sha256$150000$<salt>$<key>" splits into four fields. A password kept as plain
// text with no '$' gives one field and fails here, which is how isHashed() tells the two forms
// apart. The salt must decode to at least one byte and the key to exactly 32.
bool parse(const QString& stored, Parts& out)
{
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    out.iterations = parts.at(1).toInt(&ok);
    // A count that toInt() cannot read, or one outside 1..kMaxIterations, is refused before
    // derive() would run it.
    if (!ok || out.iterations < 1 || out.iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyBytes)
        return false;
    out.salt = salt.decoded;
    out.key = key.decoded;
    return true;
}

} // namespace

int defaultIterations()
{
    return kIterations;
}

QString make(const QString& password, int iterations)
{
    // Zero or a negative count means the default, which is what the header's default argument of 0
    // asks for.
    if (iterations <= 0)
        iterations = kIterations;
    QByteArray salt(kSaltBytes, '\0');
    // Fills the 16 salt bytes as four 32-bit words; kSaltBytes being a multiple of 4 is what lets
    // the end pointer line up with a whole word.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                         reinterpret_cast<quint32*>(salt.data() + salt.size()));
    return kScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool isHashed(const QString& stored)
{
    Parts p;
    return parse(stored, p);
}

bool verify(const QString& password, const QString& stored)
{
    Parts p;
    if (!parse(stored, p))
        return false;
    return equalInConstantTime(derive(password, p.salt, p.iterations), p.key);
}

} // namespace qsn::PasswordHash

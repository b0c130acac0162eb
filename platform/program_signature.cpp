/*
 * Reads and checks the five-line signature file of an updated program, verifies its Ed25519
 * signature with libsodium, and orders versions two ways. parseProgramSignature checks each
 * field's form, then keeps the first four lines, rejoined, as the message that signatureVerifies
 * checks against the update key. versionBefore orders by plain text, and versionOlder by numbers
 * between dots.
 */
#include "platform/program_signature.h"

#include <sodium.h>

#include <QList>
#include <QStringList>

namespace platform {

namespace {

constexpr char kFirstLine[] = "tavira-program-signature";
constexpr qsizetype kVersionLimit = 32;
constexpr qsizetype kNameLimit = 255;

template <std::size_t N>
bool fromHex(const QByteArray& hex, std::array<unsigned char, N>& out) {
    // QByteArray::fromHex skips invalid characters, so each digit is checked first; otherwise a
    // sha256 line of 64 characters with stray letters could still decode.
    if (hex.size() != static_cast<qsizetype>(2 * N)) return false;
    for (qsizetype i = 0; i < hex.size(); ++i) {
        const char c = hex[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (bytes.size() != static_cast<qsizetype>(N)) return false;
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
}

// Printable ASCII without blanks.
bool plainText(const QByteArray& text, qsizetype limit) {
    if (text.isEmpty() || text.size() > limit) return false;
    for (char c : text)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

}  // namespace

std::optional<ProgramSignature> parseProgramSignature(const QByteArray& bytes) {
    if (bytes.size() > kProgramSignatureSizeLimit) return std::nullopt;
    QList<QByteArray> lines = bytes.split('\n');
    // "a\nb\nc\nd\ne\n" splits into six parts, the last empty; a second trailing line feed gives
    // seven, which is rejected.
    if (lines.size() == 6 && lines.last().isEmpty()) lines.removeLast();  // the last line's line feed
    if (lines.size() != 5 || lines[0] != kFirstLine) return std::nullopt;

    ProgramSignature result;
    if (!plainText(lines[1], kNameLimit) || !plainText(lines[2], kVersionLimit)) return std::nullopt;
    if (!fromHex(lines[3], result.sha256) || !fromHex(lines[4], result.signature)) return std::nullopt;
    result.name = QString::fromLatin1(lines[1]);
    result.version = QString::fromLatin1(lines[2]);
    // A carriage return would stay inside its line and fail plainText or fromHex, so these bytes
    // match the file's first four lines.
    result.message = lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n' + lines[3] + '\n';
    return result;
}

bool signatureVerifies(const ProgramSignature& signature, const UpdateKey& key) {
    // sodium_init may be called more than once; a failure counts as a signature that does not
    // verify.
    if (sodium_init() < 0) return false;
    return crypto_sign_verify_detached(signature.signature.data(),
                                       reinterpret_cast<const unsigned char*>(signature.message.constData()),
                                       static_cast<unsigned long long>(signature.message.size()), key.data()) == 0;
}

// QString compares UTF-16 code units, so "7.9" comes after "7.10" because '9' > '1'.
bool versionBefore(const QString& a, const QString& b) { return a < b; }

bool versionOlder(const QString& a, const QString& b) {
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    const auto digits = [](const QString& part) {
        if (part.isEmpty()) return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        return true;
    };
    for (qsizetype i = 0; i < left.size() && i < right.size(); ++i) {
        const QString& x = left[i];
        const QString& y = right[i];
        if (digits(x) && digits(y)) {
            // Whole numbers of any length: without leading zeros, the shorter is the smaller.
            QString m = x, n = y;
            while (m.size() > 1 && m.startsWith(QLatin1Char('0'))) m.remove(0, 1);
            while (n.size() > 1 && n.startsWith(QLatin1Char('0'))) n.remove(0, 1);
            // Leading zeros are stripped, but one digit is always kept ("000" becomes "0"). For
            // "9.99" against "10.01", "9" is shorter than "10", so the result is true.
            if (m.size() != n.size()) return m.size() < n.size();
            if (m != n) return m < n;
        } else if (x != y) {
            return x < y;
        }
    }
    // When every shared part is equal, the version with fewer parts is older. "7.01" and "7.1" are
    // older than each other neither way.
    return left.size() < right.size();
}

}  // namespace platform

// Programs signed for the update server's tests as a release signs them
// (platform/program_signature.h): the signature file of a program under a
// test's own secret key.
#pragma once

#include <sodium.h>

#include <QByteArray>
#include <array>

namespace program_signing {

using SecretKey = std::array<unsigned char, crypto_sign_SECRETKEYBYTES>;

// The detached Ed25519 signature of message.
inline QByteArray sign(const QByteArray& message, const SecretKey& secretKey) {
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()), secretKey.data());
    return signature;
}

inline QByteArray sha256Hex(const QByteArray& bytes) {
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                       reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    return digest.toHex();
}

// The four signed lines of a program's signature file.
inline QByteArray signedLines(const QByteArray& name, const QByteArray& version, const QByteArray& program) {
    return "tavira-program-signature\n" + name + '\n' + version + '\n' + sha256Hex(program) + '\n';
}

// A program's signature file as the release makes it.
inline QByteArray signatureFile(const QByteArray& name, const QByteArray& version, const QByteArray& program,
                                const SecretKey& key) {
    const QByteArray lines = signedLines(name, version, program);
    return lines + sign(lines, key).toHex() + '\n';
}

}  // namespace program_signing

// The signature of a program on the update server: which program it is, its
// version and its bytes, signed together, so that neither another signed
// program served under this one's name nor an older signed release of it is
// taken for the program asked for.
//
// Beside each program on the server ("tavira/yearopen") lies its signature
// file (remote name + ".sig", "tavira/yearopen.sig"), five lines of text, each
// ended by a line feed (the last one's may be missing):
//
//     tavira-program-signature
//     tavira/yearopen            the remote name the program is served under
//     7.10                       its version, as in tavira.ver
//     9f86d081884c7d65...        SHA-256 of the program's bytes, 64 hex digits
//     5c1e0a...                  Ed25519 signature, 128 hex digits
//
// The signature is made with the release's secret key over the first four
// lines exactly as they stand, line feeds included. It can be made, for
// instance, with
//
//     digest=$(sha256sum yearopen | cut -d' ' -f1)
//     printf 'tavira-program-signature\n%s\n%s\n%s\n' tavira/yearopen 7.10 "$digest" > yearopen.sig
//     <sign yearopen.sig's bytes with Ed25519, append the 128 hex digits and a line feed>
//
// A version is 1 to 32 characters of printable ASCII without blanks. The
// update check offers an update by the text order of versions (versionBefore:
// "7.9" comes after "7.10"); a download is kept only when its version is not
// older in the order of release numbers (versionOlder: "7.9" is older than
// "7.10"), so no older release ever replaces a newer program.
//
// A program that is kept gets its signature file beside it under its local
// name + ".sig" (yearopen.sig). That copy is how the version of the program in
// place is known: it counts when it verifies and names the same remote
// program. Its SHA-256 is not compared with the file in place: the copy is
// written just before the program is put in place, so a program that did not
// reach its place still keeps every older release out. Without such a copy (a
// first download, a program put there by hand) the installation's own version
// (programVersion(), the version its tavira.ver names) is the floor: a fresh
// installation never takes a release older than itself.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "platform/signing_key.h"

namespace platform {

inline constexpr qsizetype kProgramSignatureSizeLimit = 1024;

struct ProgramSignature {
    QByteArray message;  // the signed lines, the first four
    QString name;
    QString version;
    std::array<unsigned char, 32> sha256{};
    std::array<unsigned char, 64> signature{};
};

// The signature file's fields; nullopt when it is not in the form above.
std::optional<ProgramSignature> parseProgramSignature(const QByteArray& bytes);

// True when the signature was made over its lines with the secret key of key.
bool signatureVerifies(const ProgramSignature& signature, const UpdateKey& key);

// True when version a comes before version b as text, character by character
// (the update check's offer).
bool versionBefore(const QString& a, const QString& b);

// True when release a is older than release b: the versions' parts between
// dots compare as whole numbers when both are digits ("7.9" before "7.10",
// "9.99" before "10.01"), else as text; a version that is the start of the
// other comes first ("7.1" before "7.1.2").
bool versionOlder(const QString& a, const QString& b);

// The version of this build of the programs, the one its tavira.ver names.
QString programVersion();

}  // namespace platform

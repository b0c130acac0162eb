// A program's signature file from outside bytes, read and checked as the
// update client does before it downloads the program.
#include "fuzz_target.h"
#include "platform/program_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto signature = platform::parseProgramSignature(bytes);
    if (!signature) return 0;
    // A key that is not all zeros; nothing random verifies against it.
    platform::UpdateKey key{};
    key[0] = 1;
    (void)platform::signatureVerifies(*signature, key);
    (void)platform::versionBefore(signature->version, QStringLiteral("7.02"));
    return 0;
}

// update-server.ini from outside bytes, read as the update client reads it.
#include <QString>

#include "fuzz_target.h"
#include "platform/update_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto settings =
        platform::parseUpdateServerSettings(bytes, QStringLiteral("/config/tavira/update-server.ini"), error);
    // One or the other, never both and never neither.
    if (settings.has_value() == !error.isEmpty()) __builtin_trap();
    if (settings && (settings->host.isEmpty() || settings->user.isEmpty() || settings->port < 1 ||
                     settings->port > 65535))
        __builtin_trap();
    return 0;
}

// registry.ini from outside bytes: values read and written as the program
// does, in a configuration folder of this process.
#include <QString>
#include <cstdlib>
#include <fstream>

#include "fuzz_target.h"
#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static lambda runs once per process: it sets XDG_CONFIG_HOME to the scratch folder and
    // makes its tavira subfolder, where each input is then written as registry.ini.
    static const bool configured = [] {
        ::setenv("XDG_CONFIG_HOME", fuzz::scratchFolder().c_str(), 1);
        std::filesystem::create_directories(fuzz::scratchFolder() / "tavira");
        return true;
    }();
    (void)configured;
    {
        // The file is truncated and rewritten for every input.
        std::ofstream out(fuzz::scratchFolder() / "tavira" / "registry.ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    namespace registry = platform::registry;
    (void)registry::read(registry::kInternational, registry::kShortDate);
    (void)registry::read(QStringLiteral("HKEY_CLASSES_ROOT\\AcroExch.Document\\shell\\open\\command"),
                         registry::kDefaultValue);
    (void)registry::shortDateFormat();
    // The write and the read after it go over the file as the input left it, so the changed file
    // is read back.
    registry::write(registry::kInternational, registry::kShortDate, QStringLiteral("yyyy.MM.dd."));
    (void)registry::read(registry::kInternational, registry::kShortDate);
    return 0;
}

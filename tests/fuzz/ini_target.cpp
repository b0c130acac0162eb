// tavira.ini from outside bytes: read, looked up, changed and written back as
// the program does.
#include <QString>
#include <fstream>

#include "workspace/ini_file.h"
#include "fuzz_target.h"

// Each input replaces tavira.ini in the scratch folder whole, so no run sees the bytes of an
// earlier one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::scratchFolder() / "tavira.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const QString path = QString::fromStdString(file.string());
    const auto lines = ini::load(path);
    // When load yields nothing, the file could not be read as lines and the run ends before any
    // lookup or change.
    if (!lines) return 0;
    QStringList changed = *lines;
    (void)ini::read(changed, QStringLiteral("[ADATOK]"), QStringLiteral("név1"));
    (void)ini::hasSection(changed, QStringLiteral("[MÉRLEG]"));
    (void)ini::hasKey(changed, QStringLiteral("[ADATOK]"), QStringLiteral("város="));
    (void)ini::printerName(changed);
    // The lines are changed by an insert and a printer name before saving, so both writes carry
    // the input's text together with these changes.
    ini::insert(changed, QStringLiteral("[ADATOK]"), QStringLiteral("név1="), QStringLiteral("Próba Kft."));
    ini::setPrinterName(changed, QStringLiteral("PDF"));
    // Only IniError is caught here; any other exception leaves the target, and the replay runner
    // counts it as a failure.
    try {
        ini::save(path, changed);
        // saveText writes over the same path again, this time from one string with the lines
        // joined by newlines.
        ini::saveText(path, changed.join(QLatin1Char('\n')));
    } catch (const ini::IniError&) {
    }
    return 0;
}

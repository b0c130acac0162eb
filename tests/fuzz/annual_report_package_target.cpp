// An annual-report package from outside bytes: its form data read, filled
// and written into a copy; a package that cannot be read is refused.
#include <QByteArray>
#include <QString>
#include <fstream>

#include "fuzz_target.h"
#include "reports/annual_report_package.h"

namespace ar = reports::annual_report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path package = fuzz::scratchFolder() / "beszamolo.obr";
    const std::filesystem::path copy = fuzz::scratchFolder() / "_beszamolo.obr";
    {
        std::ofstream out(package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const QByteArray form = ar::readFormData(QString::fromStdString(package.string()));
        const QByteArray filled = ar::fillForm(form, {{"Msor1", 123}, {"Eksor2", -4}, {"-", 5}}, "M_02", "Ek_01");
        ar::writeCopy(QString::fromStdString(package.string()), QString::fromStdString(copy.string()), filled);
        (void)ar::readFormData(QString::fromStdString(copy.string()));
    } catch (const ar::PackageError&) {
    }
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    return 0;
}

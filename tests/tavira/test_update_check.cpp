// The update check's rules without a window: the version file, the
// comparison of versions as text, and the question that offers an update.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "company/update_check.h"
#include "file_bytes.h"
#include "platform/program_signature.h"

namespace {

TEST(VersionComparison, CharacterByCharacterNotAsNumbers) {
    const struct {
        const char* server;
        const char* local;
        bool newer;
    } cases[] = {
        {"7.10", "7.05", true},    // by character code
        {"10.01", "9.99", false},  // not as numbers
        {"7.10", "7.10", false},   // equal: nothing offered
        {"7.09", "7.10", false},
        {"7.10", "00.0", true},    // no version file here
        {"", "00.0", false},       // the server's file not read
        {"7.1", "7.10", false},    // a prefix is smaller
        {"7.02", "7.1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::versionBefore(QString::fromUtf8(c.local), QString::fromUtf8(c.server)), c.newer)
            << c.server << " against " << c.local;
}

TEST(VersionFile, FirstLineWithoutItsLineEnd) {
    QTemporaryDir dir;
    const struct {
        QByteArray bytes;  // "<none>": no file
        QString version;
    } cases[] = {
        {"<none>", "00.0"},
        {"7.10\r\n6.00\r\n", "7.10"},
        {"7.10", "7.10"},
        {"7.10\n", "7.10"},
        {"\r\n7.10\r\n", ""},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("tavira.ver"));
        QFile::remove(path);
        if (c.bytes != "<none>") file_bytes::writeFile(path, c.bytes);
        EXPECT_EQ(update_check::versionIn(path), c.version) << c.bytes.toStdString();
    }
}

TEST(UpdateOffer, ChangeListIndentedByThreeBlanks) {
    EXPECT_EQ(update_check::offerText(QStringList{QStringLiteral("Új ÁFA-bevallás"), QString(), QStringLiteral("Javítás")}),
              QStringLiteral("A programhoz új frissítés található\nVáltozás(ok)\n   Új ÁFA-bevallás\n   \n   Javítás\n"
                             "\nFrissíti most?"));
    // The change list could not be fetched: the question without it.
    EXPECT_EQ(update_check::offerText(std::nullopt),
              QStringLiteral("A programhoz új frissítés található\n\nFrissíti most?"));
}

}  // namespace

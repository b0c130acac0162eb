// Names of folders copied from Windows resolve without regard to letter case.
#include <gtest/gtest.h>

#include "scratch.h"
#include "tables/paths.h"

using tables::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

class Paths : public ScratchFolder {
protected:
    // The tree mixes letter cases on disk, and each file's content is its own relative path.
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(dir / "CEG" / "NAV");
        for (const char* f : {"TAVIRA.INI", "CEG/Tavira.Ver", "CEG/NAV/KSZAMLA.DBF", "CEG/beszamolo.dbf"})
            writeBytes(dir / f, f);
    }
};

TEST_F(Paths, ExistingFilesAndFoldersAreFoundWhateverTheirCase) {
    struct Case {
        const char* asked;
        const char* found;  // nullptr: none
    } cases[] = {
        {"tavira.ini", "TAVIRA.INI"},
        {"TAVIRA.INI", "TAVIRA.INI"},
        {"ceg/tavira.ver", "CEG/Tavira.Ver"},
        {"ceg/nav/kszamla.dbf", "CEG/NAV/KSZAMLA.DBF"},
        {"Ceg/Nav", "CEG/NAV"},
        {"CEG/BESZAMOLO.DBF", "CEG/beszamolo.dbf"},
        {"ceg/nav/bszamla.dbf", nullptr},
        {"masik/tavira.ini", nullptr},
    };
    for (const Case& c : cases) {
        // The result is empty when any component is missing, whether the last one ("bszamla.dbf")
        // or a folder ("masik").
        auto r = tables::resolvePath(dir / c.asked);
        if (!c.found) {
            EXPECT_FALSE(r) << c.asked;
            continue;
        }
        ASSERT_TRUE(r) << c.asked;
        // Each component takes its case as found on disk, so "Ceg/Nav" gives "CEG/NAV".
        EXPECT_EQ(*r, dir / c.found) << c.asked;
    }
}

TEST_F(Paths, AFileToWriteIsTheExistingOneOrANewNameInTheExistingFolder) {
    EXPECT_EQ(tables::resolveForWriting(dir / "tavira.ini"), dir / "TAVIRA.INI");
    EXPECT_EQ(tables::resolveForWriting(dir / "ceg/nav/kszamla.dbf"), dir / "CEG/NAV/KSZAMLA.DBF");
    // A new file goes into the folder that is there, under the name asked for.
    EXPECT_EQ(tables::resolveForWriting(dir / "ceg/nav/btetel.dbf"), dir / "CEG/NAV/btetel.dbf");
    // When the folder itself is not there, the path comes back as asked.
    EXPECT_EQ(tables::resolveForWriting(dir / "uj/tavira.ini"), dir / "uj/tavira.ini");
    // siblingFile with the extension the path already has resolves to the existing file's name on
    // disk.
    EXPECT_EQ(tables::siblingFile(dir / "ceg/nav/kszamla.dbf", "dbf"), dir / "CEG/NAV/KSZAMLA.DBF");
}

}  // namespace

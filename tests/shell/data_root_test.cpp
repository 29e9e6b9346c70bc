// Where the game looks for its data when no --data names it.
#include "shell/data_root.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

// Checks the search order with a table of cases and no real directories: a callback answers from a
// set of names which places hold data. The first place that does becomes the root, but the list of
// places still names all candidates, including those after the winner. The place beside the
// program is the executable's directory with /../share/plombira/data appended and not shortened.
// When nothing matches, the root is the current directory and found is false, so a caller must
// test found and not the root.
TEST(DataRoot, TheEnvironmentThenBesideTheProgramThenTheCurrentDirectory) {
    const std::string beside = "/opt/game/bin/../share/plombira/data";
    struct Case {
        const char* name;
        const char* environment;
        std::string executable;
        std::set<std::string> withData;
        std::string root;
        bool found;
        std::vector<std::string> places;
    } cases[] = {
        {"the variable wins",
         "/srv/data",
         "/opt/game/bin/plombira",
         {"/srv/data", beside, "."},
         "/srv/data",
         true,
         {"/srv/data", beside, "."}},
        {"a variable without data is passed over",
         "/srv/none",
         "/opt/game/bin/plombira",
         {beside, "."},
         beside,
         true,
         {"/srv/none", beside, "."}},
        {"an empty variable counts as unset",
         "",
         "/opt/game/bin/plombira",
         {beside},
         beside,
         true,
         {beside, "."}},
        {"installed or unpacked: beside the program",
         nullptr,
         "/opt/game/bin/plombira",
         {beside, "."},
         beside,
         true,
         {beside, "."}},
        {"a checkout run from its data",
         nullptr,
         "/opt/game/bin/plombira",
         {"."},
         ".",
         true,
         {beside, "."}},
        {"an unknown program path skips that place", nullptr, "", {"."}, ".", true, {"."}},
        {"nothing anywhere: the current directory, not found",
         "/srv/none",
         "/opt/game/bin/plombira",
         {},
         ".",
         false,
         {"/srv/none", beside, "."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataSearch s = searchDataRoot(c.environment, c.executable, [&](const std::string& d) {
            return c.withData.count(d) > 0;
        });
        EXPECT_EQ(s.root, c.root);
        EXPECT_EQ(s.found, c.found);
        EXPECT_EQ(s.places, c.places);
    }
}

TEST(DataRoot, ADataRootHoldsADataDirectoryInAnyCaseAndTheMessageNamesEachPlace) {
    // Separate directories keep the two spellings apart, since a file system that ignores case
    // would merge data and DATA into one.
    testsupport::TempDir lower, upper, none;
    testsupport::writeFile(lower.file("data/TEXT.SPR"), "x");
    testsupport::writeFile(upper.file("DATA/TEXT.SPR"), "x");
    // The right name is not enough: DATA as a plain file must not pass for a data directory.
    testsupport::writeFile(none.file("DATA"), "a file, not a directory");
    EXPECT_TRUE(holdsGameData(lower.path()));
    EXPECT_TRUE(holdsGameData(upper.path()));
    EXPECT_FALSE(holdsGameData(none.path()));
    EXPECT_FALSE(holdsGameData(none.file("missing")));

    // The list of places is all that is filled in, as the message is built from it alone, in
    // search order and with the paths exactly as they were tried.
    DataSearch s;
    s.places = {"/srv/none", "/usr/bin/../share/plombira/data", "."};
    EXPECT_EQ(noDataMessage(s),
              "no game data found (looked in /srv/none, /usr/bin/../share/plombira/data, .); "
              "name it with --data DIR or PLOMBIRA_DATA");
}

}  // namespace

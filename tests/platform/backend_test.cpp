// The backend table: configure chooses it from the options, and no table leaves an entry
// empty (an empty one would only show when a run first makes that call).
#include "platform/backend.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every entry is a function pointer, so the table reads as an array of them.
int emptyEntries(const platform::Backend& table) {
    using Entry = void (*)();
    static_assert(sizeof(platform::Backend) % sizeof(Entry) == 0);
    Entry entries[sizeof(platform::Backend) / sizeof(Entry)];
    std::memcpy(entries, &table, sizeof table);
    int empty = 0;
    for (Entry entry : entries) empty += entry == nullptr;
    return empty;
}

TEST(BackendTable, HeadlessOptionChoosesTheHeadlessTableAndNoEntryIsEmpty) {
    const platform::Options saved = platform::options();
    platform::Options headless;
    headless.headless = true;
    platform::configure(headless);
    EXPECT_EQ(&platform::backend(), &platform::kHeadlessBackend);
    platform::configure(platform::Options{});
    EXPECT_EQ(&platform::backend(), &platform::kSdlBackend);
    platform::configure(saved);

    EXPECT_EQ(emptyEntries(platform::kSdlBackend), 0);
    EXPECT_EQ(emptyEntries(platform::kHeadlessBackend), 0);
}

}  // namespace

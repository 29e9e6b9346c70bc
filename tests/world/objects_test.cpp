/*
 * Exercises the object table with spawns and lookups, reading records back both through their
 * fields and as raw words at byte offsets, so that a change to the layout or to the initial values
 * shows up. The table in each test is static, and each test sets the count itself before the calls
 * under test.
 */
#include "world/objects.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copying the bytes out avoids aliasing and alignment trouble; the offset plus four must stay
// within the record.
int32_t wordAt(const ObjectRecord& r, size_t offset) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
    return v;
}

double doubleAt(const ObjectRecord& r, size_t offset) {
    double v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
    return v;
}

TEST(ObjectTable, SpawnWritesAFreshRecordAndAppends) {
    static ObjectTable table;
    // With three live records the next free slot has index 3, the old count.
    table.count = 3;
    ObjectRecord& slot = table.records[3];
    // Stale bytes everywhere, as a removed record leaves them.
    std::memset(static_cast<void*>(&slot), 0x5A, sizeof slot);

    ObjectRecord* r = spawnObject(table, 150, 12.5, -4.0, 7, 2, 3, 1);
    ASSERT_EQ(r, &slot);
    EXPECT_EQ(table.count, 4);
    EXPECT_EQ(r->kind, 150);
    EXPECT_EQ(r->x, 12.5);
    EXPECT_EQ(r->y, -4.0);
    EXPECT_EQ(r->spriteSet, 7);
    EXPECT_EQ(r->action, 2);
    EXPECT_EQ(r->step, 3);
    // The last three arguments become action 2, step 3 and facing 1; the frame starts out equal to
    // the step.
    EXPECT_EQ(r->frame, 3);
    EXPECT_EQ(r->facing, 1);
    EXPECT_EQ(r->energy, 100.0);
    EXPECT_EQ(r->visible, 1);
    EXPECT_EQ(wordAt(*r, 200), 40);
    // The two padding words keep the slot's old bytes; everything else is zero.
    EXPECT_EQ(wordAt(*r, 12), 0x5A5A5A5A);
    EXPECT_EQ(wordAt(*r, 156), 0x5A5A5A5A);
    for (size_t offset : {32,  36,  40,  44,  48,  52,  56,  60,  64,  68,  120, 124,
                          128, 132, 140, 144, 148, 152, 196, 204, 208, 224, 240, 244}) {
        EXPECT_EQ(wordAt(*r, offset), 0) << "offset " << offset;
    }
    for (size_t offset : {80, 88, 96, 104, 160, 168, 176, 184}) {
        EXPECT_EQ(doubleAt(*r, offset), 0.0) << "offset " << offset;
    }
}

TEST(ObjectTable, FieldsSitAtTheirFileOffsets) {
    ObjectRecord r;
    r.x = 1.5;
    r.facing = 9;
    r.animMode = 200;
    EXPECT_EQ(doubleAt(r, 16), 1.5);
    EXPECT_EQ(wordAt(r, 192), 9);
    EXPECT_EQ(wordAt(r, 244), 200);
}

TEST(ObjectTable, FullTableRefusesTheSpawn) {
    static ObjectTable table;
    // One slot is left: the first spawn takes it, and the second returns null without pushing the
    // count past the capacity.
    table.count = kObjectCapacity - 1;
    EXPECT_NE(spawnObject(table, 10, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(table.count, kObjectCapacity);
    EXPECT_EQ(spawnObject(table, 10, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(table.count, kObjectCapacity);
}

TEST(ObjectTable, LiveRecordCoversOnlyTheLiveSlots) {
    static ObjectTable table;
    table.count = 2;
    EXPECT_EQ(liveRecord(table, 0), &table.records[0]);
    EXPECT_EQ(liveRecord(table, 1), &table.records[1]);
    // Index 2 equals the count, so it is refused although the array has storage there.
    EXPECT_EQ(liveRecord(table, 2), nullptr);
    EXPECT_EQ(liveRecord(table, -1), nullptr);
}

}  // namespace

// The object table and the append operation shared by the script, the behaviours and the
// player control.
#include "world/objects.h"

#include "platform/platform.h"

// Spawning appends at `count`, so live records stay contiguous from index 0, and the two lookups
// turn an index into a pointer or nullptr.
ObjectTable objects;

void resetObjectTable() {
    for (ObjectRecord& r : objects.records) r = ObjectRecord{};
    objects.count = 0;
    objects.playerIndex = 0;
}

ObjectRecord* spawnObject(ObjectTable& table, int32_t kind, double x, double y, int32_t spriteSet,
                          int32_t action, int32_t step, int32_t facing) {
    // A negative count is refused too, because `count` is used directly as the array index below.
    if (table.count < 0 || table.count >= kObjectCapacity) {
        platform::logVerboseOnce("object table full: spawn refused");
        return nullptr;
    }
    ObjectRecord& r = table.records[table.count];
    // The two padding words keep whatever the slot held before.
    const int32_t keep12 = r.padding12;
    const int32_t keep156 = r.padding156;
    // Slots above `count` hold stale bytes, so an old `removeFlag` or `hitState` must not reach
    // the new object.
    r = ObjectRecord{};
    r.padding12 = keep12;
    r.padding156 = keep156;
    r.kind = kind;
    r.spriteSet = spriteSet;
    r.x = x;
    r.y = y;
    r.action = action;
    r.step = step;
    r.frame = step;
    r.facing = facing;
    r.energy = 100.0;
    r.visible = 1;
    r.reserved200 = 40;
    ++table.count;
    return &r;
}

ObjectRecord* playerRecord() {
    // Bounded by capacity, not `count`: with 5 live records, `playerIndex` 5 still yields slot 5.
    if (objects.playerIndex < 0 || objects.playerIndex >= kObjectCapacity) return nullptr;
    return &objects.records[objects.playerIndex];
}

ObjectRecord* liveRecord(ObjectTable& table, int32_t index) {
    // `count` alone does not bound the array: at count 1200, index 1100 must still give nullptr.
    if (index < 0 || index >= table.count || index >= kObjectCapacity) return nullptr;
    return &table.records[index];
}

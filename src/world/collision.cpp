#include "world/collision.h"

namespace {
constexpr std::array<int32_t, kCollisionGridRows> buildRowOffsets() {
    std::array<int32_t, kCollisionGridRows> table{};
    for (int32_t r = 0; r < kCollisionGridRows; ++r) table[r] = 160 * r;
    return table;
}
}  // namespace

const std::array<int32_t, kCollisionGridRows> rowOffset = buildRowOffsets();

void placeObject(ObjectRecord&) {}
int32_t objectsCollide(const ObjectRecord&, const ObjectRecord&, int32_t, int32_t) { return 0; }

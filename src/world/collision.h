// Placement of a record's current frame on the screen, and the contact test between two
// records: their screen boxes first, then their collision masks at quarter resolution.
#pragma once

#include <array>
#include <cstdint>

struct ObjectRecord;

// The collision grid: one byte per 4 x 4 screen pixels, rows 160 bytes apart.
constexpr int32_t kCollisionGridBytes = 76800;
constexpr int32_t kCollisionGridRows = 240;
extern const std::array<int32_t, kCollisionGridRows> rowOffset;

// Sets the record's `frame` and its screen box for the current camera and view.
void placeObject(ObjectRecord& record);

// 1 when a cell of a's mask holding keyA lies on a cell of b's mask holding valueB.
int32_t objectsCollide(const ObjectRecord& a, const ObjectRecord& b, int32_t keyA, int32_t valueB);

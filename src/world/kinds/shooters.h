// Enemies that attack from a distance - the shooter, the thrower, the bomb-dropping walker,
// the dasher and the stage boss - and what they release: aimed and straight shots, the
// dropped bomb, the thrown object and its explosion.
#pragma once

#include <cstdint>

// One pass of each kind's behaviour for record `index`; rows of the kind table.
void shooter(int32_t index);        // 12
void thrower(int32_t index);        // 13
void bomber(int32_t index);         // 17
void droppedBomb(int32_t index);    // 41
void dasher(int32_t index);         // 101
void boss(int32_t index);           // 110
void aimedShot(int32_t index);      // 150
void explosion(int32_t index);      // 151
void straightShot(int32_t index);   // 152
void fastAimedShot(int32_t index);  // 153
void thrownObject(int32_t index);   // 451

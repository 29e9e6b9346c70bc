// Enemies that move by themselves without shooting: walkers, jumpers, bouncers, patrollers,
// an oscillator and a trap.  Kinds below 100 only set `moveX` and their jump and leave the
// motion to the terrain movement and gravity that close the pass; flyers move themselves.
#pragma once

#include <cstdint>

struct ObjectRecord;

// What every enemy takes from the player on contact; each sets it on every pass.
constexpr double kEnemyContactDamage = 5.0;
// Close enough to attack, on the proximity measure.
constexpr int32_t kCloseRange = 20;

// The opening of a hurtable enemy's pass: its contact damage, and the recoil in place of its
// own movement once it is hit.  True when the recoil took the pass.
bool enemyRecoils(ObjectRecord& record);

// Two pixels a pass the way the record faces, carried out by the terrain movement.
void walk(ObjectRecord& record);
// Faces right at or left of `rangeLeft`, then left at or right of `rangeRight` (so a range
// with its ends crossed leaves the walker facing left).
void turnAtRange(ObjectRecord& record);

// One pass of each kind's behaviour for record `index`; rows of the kind table.
void patrolWalker(int32_t index);     // 10
void jumpingWalker(int32_t index);    // 11
void randomJumper(int32_t index);     // 14
void hoppingWalker(int32_t index);    // 15
void bouncer(int32_t index);          // 16
void trap(int32_t index);             // 20
void closeAttacker(int32_t index);    // 30
void constantBouncer(int32_t index);  // 40
void ledgeWalker(int32_t index);      // 55
void flyingPatroller(int32_t index);  // 100
void oscillator(int32_t index);       // 102
void spotJumper(int32_t index);       // 103

// The per-pass object update and the rules the per-kind behaviours share.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Advances every record of the object table by one pass.
void updateObjects();

// The end rule of `advanceStep`: what happens when the step runs past the action's length.
using StepEndRule = void (*)(ObjectRecord& record);
void loopAction(ObjectRecord& record);  // step = 0: the usual rule

// Counts the animation timer up to `divider` and then moves to the next step, applying
// `endRule` at the action's end.  1 when the end rule ran.
int32_t advanceStep(ObjectRecord& record, int32_t divider, StepEndRule endRule = loopAction);

// Number of steps of the record's current action (0 for a slot or action that does not exist).
int32_t actionLength(const ObjectRecord& record);

void turnToPlayer(ObjectRecord& record);
// trunc(sqrt((|dx| ^ 2) + (|dy| ^ 2))): an exclusive-or, not a square, so a threshold of 20
// reacts within about 400 pixels of summed distance.
int32_t proximity(const ObjectRecord& record);
// Whole-degree heading (0 up, clockwise) from the record towards the player.
int32_t aimHeading(const ObjectRecord& record);
void moveAlongHeading(ObjectRecord& record, int32_t heading, double distance);

// A kind-200 spark inside the record's box; nullptr when the table is full.
ObjectRecord* spawnHitSpark(const ObjectRecord& record);
// Ten kind-400 debris pieces flying out of the record's box.
void debrisBurst(const ObjectRecord& record);

// The enemy hit routine: recoil, and destruction when the energy is gone, by the kind's row
// of the variant table.  Kinds without a row are left alone.
void recoilAndDefeat(ObjectRecord& record);

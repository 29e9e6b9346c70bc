#include "world/update.h"

void updateObjects() {}
void loopAction(ObjectRecord&) {}
int32_t advanceStep(ObjectRecord&, int32_t, StepEndRule) { return 0; }
int32_t actionLength(const ObjectRecord&) { return 0; }
void turnToPlayer(ObjectRecord&) {}
int32_t proximity(const ObjectRecord&) { return 0; }
int32_t aimHeading(const ObjectRecord&) { return 0; }
void moveAlongHeading(ObjectRecord&, int32_t, double) {}
ObjectRecord* appendObject(int32_t, double, double, int32_t, int32_t, int32_t, int32_t) {
    return nullptr;
}
ObjectRecord* spawnHitSpark(const ObjectRecord&) { return nullptr; }
void debrisBurst(const ObjectRecord&) {}
void recoilAndDefeat(ObjectRecord&) {}

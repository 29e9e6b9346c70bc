/*
 * Turns an object's kind into the function that runs it for one pass, using a constant table that
 * joins the walkers, shooters and items. The lookup reads no object state; the function it returns
 * takes the record index and finds the record itself. Kinds may share a function: the three spring
 * kinds all lead to runSpring, which picks the launch speed from the record's kind.
 */
#include "world/kinds/behaviours.h"

#include "world/kinds/items.h"
#include "world/kinds/shooters.h"
#include "world/kinds/walkers.h"
#include "world/objects.h"

namespace {

// One row per kind that has a behaviour of its own.
constexpr KindBehaviourEntry kKindBehaviours[] = {
    // walking, jumping and patrolling enemies
    {kKindPatrolWalker, patrolWalker},
    {kKindJumpingWalker, jumpingWalker},
    {kKindRandomJumper, randomJumper},
    {kKindHopper, hoppingWalker},
    {kKindBouncer, bouncer},
    {kKindTrap, trap},
    {kKindCloseAttacker, closeAttacker},
    {kKindConstantBouncer, constantBouncer},
    {kKindLedgeWalker, ledgeWalker},
    {kKindFlyingPatroller, flyingPatroller},
    {kKindOscillator, oscillator},
    {kKindSpotJumper, spotJumper},
    // shooters, their shots and the boss
    {kKindShooter, shooter},
    {kKindThrower, thrower},
    {kKindBomber, bomber},
    {kKindBomb, droppedBomb},
    {kKindDasher, dasher},
    {kKindBoss, boss},
    {kKindAimedShot, aimedShot},
    {kKindOneShotEffect, explosion},
    {kKindStraightShot, straightShot},
    {kKindFastAimedShot, fastAimedShot},
    {kKindThrown, thrownObject},
    // items, platforms, effects and the player's weapons
    {kKindHitSpark, runHitSpark},
    {kKindGoal, runGoal},
    {kKindPowerAura, runPowerAura},
    {kKindItem, runItem},
    {kKindStrongSpring, runSpring},
    {kKindSpring, runSpring},
    {kKindSpringAlt, runSpring},
    {kKindHorizontalPlatform, runHorizontalPlatform},
    {kKindVerticalPlatform, runVerticalPlatform},
    {kKindDebris, runDebris},
    {kKindPlayerBomb, runPlayerBomb},
    {kKindPlayerShot, runPlayerShot},
};

}  // namespace

KindBehaviour behaviourFor(int32_t kind) {
    // Rows are tried in table order, so a second row for the same kind would never be reached.
    for (const KindBehaviourEntry& entry : kKindBehaviours) {
        if (entry.kind == kind) return entry.run;
    }
    // Calling a null function pointer is undefined, so the result must be tested before use.
    return nullptr;
}

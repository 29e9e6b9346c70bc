#include "world/kinds/behaviours.h"

#include <array>

namespace {

// One row per kind that has a behaviour of its own; the behaviour files of the walkers,
// shooters and items add theirs here.
constexpr std::array<KindBehaviourEntry, 0> kKindBehaviours{};

}  // namespace

KindBehaviour behaviourFor(int32_t kind) {
    for (const KindBehaviourEntry& entry : kKindBehaviours) {
        if (entry.kind == kind) return entry.run;
    }
    return nullptr;
}

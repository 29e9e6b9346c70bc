// The per-kind behaviours, looked up by kind in one table.  A kind without an entry has no
// behaviour of its own and follows only the generic range rules of the update pass.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Runs one pass of the behaviour of record `index`.
using KindBehaviour = void (*)(int32_t index);

struct KindBehaviourEntry {
    int32_t kind;
    KindBehaviour run;
};

// nullptr for a kind without an entry.
KindBehaviour behaviourFor(int32_t kind);

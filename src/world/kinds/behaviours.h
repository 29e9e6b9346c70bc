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

// The record the keyboard steers, for the behaviours that act on the player or measure from
// it.  Removal does not adjust `playerIndex`, so it can name the slot just above the live
// records, which still holds the player's last bytes: that slot is the player all the same,
// as it is for the update pass.  nullptr only when the index lies outside the table.
ObjectRecord* playerRecord();

// The pacing of loops that present by flip where nothing waits for the display (a software
// renderer, a driver that ignores the request, a browser canvas): a present that comes far too
// early is held back to the refresh period, so those loops do not race.
#pragma once

#include <cstdint>

namespace platform {

class RefreshGrid {
  public:
    // Holds the caller until the next refresh of a display refreshing every `period`
    // microseconds, reading the time with `counter` and waiting with `relax` (both in
    // microseconds).
    void hold(uint64_t period, uint64_t (*counter)(), void (*relax)(uint64_t));

  private:
    uint64_t lastPresent_ = 0;  // when a present last went out
    uint64_t refreshDue_ = 0;   // the refresh that present was held for
};

}  // namespace platform

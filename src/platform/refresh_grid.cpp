#include "platform/refresh_grid.h"

namespace platform {

void RefreshGrid::hold(uint64_t period, uint64_t (*counter)(), void (*relax)(uint64_t)) {
    uint64_t now = counter();
    if (lastPresent_ != 0 && now - lastPresent_ < period * 3 / 4) {
        // The refreshes keep their own grid, as a display's do: a present that was held a
        // little too long does not push every later one back.  Off the grid by more than half
        // a refresh (the first hold, a stall), the grid starts again from the last present.
        uint64_t until = refreshDue_ + period;
        if (until < lastPresent_ + period / 2 || until > lastPresent_ + period + period / 2)
            until = lastPresent_ + period;
        while ((now = counter()) < until) relax(until - now);
        refreshDue_ = until;
    } else {
        refreshDue_ = now;
    }
    lastPresent_ = now;
}

}  // namespace platform

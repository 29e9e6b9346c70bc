#include "world/kinds/behaviours.h"

KindBehaviour behaviourFor(int32_t) { return nullptr; }

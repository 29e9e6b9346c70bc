#include "shell/pending_calls.h"

void clearSpaceStop() {}

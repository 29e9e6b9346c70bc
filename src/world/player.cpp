#include "world/player.h"

PlayerState playerState;

void resetPlayerState() { playerState = PlayerState{}; }

int32_t playerAction(int32_t, int32_t) { return 0; }

void controlPlayer() {}

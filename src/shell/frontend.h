// The screens around the stages: title menu, load screen, continue screen, staff roll, ending.
#pragma once

// 0 start a run, 1 load screen, 2 staff roll, 3 exit.
int showTitleMenu();
// The chosen stage 1..bestStage, also stored in progress.stage; 0 (stage 0) when left.
int showLoadScreen();
// 0 continue, 1 give up.
int showContinueScreen();
int showStaffRoll();
int showEnding();

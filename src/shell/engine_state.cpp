/*
 * Calls the reset function of one module after another and gives the driver options a fresh value;
 * it keeps no state and reports nothing. A module that gains lasting state needs its own call
 * here, or one run's leftovers reach the next.
 */
#include "shell/engine_state.h"

#include "assets/asset_tables.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "common/random.h"
#include "render/layers.h"
#include "render/screen_effects.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/keys.h"
#include "script/project.h"
#include "shell/driver_state.h"
#include "world/camera.h"
#include "world/movement.h"
#include "world/objects.h"
#include "world/player.h"
#include "world/progress.h"
#include "world/terrain.h"
#include "world/weather.h"

void resetEngineState() {
    resetDriverState();
    // Drops the project, stage, pass limit and continue answer an earlier run was given.
    driverOptions = DriverOptions{};

    // The stack first: it owns copies of script text that the script reset does not know of.
    resetProjectStack();
    resetScriptState();
    resetScriptProgram();
    clearVariables();
    resetKeyState();
    resetFrameClock();

    resetObjectTable();
    resetCamera();
    resetPlayerState();
    resetTerrainLayer();
    resetGravity();
    resetWeather();
    resetGameProgress();

    resetView();
    resetBackdrop();
    resetAssetTables();

    resetSoundBank();
    resetMusicPlayer();
    resetRandomGenerator();
}

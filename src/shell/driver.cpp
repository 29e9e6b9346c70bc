#include "shell/driver.h"

#include "assets/asset_tables.h"
#include "assets/images.h"
#include "assets/sprites.h"
#include "assets/tiles.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "common/trig.h"
#include "platform/key_bits.h"
#include "platform/platform.h"
#include "platform/tape.h"
#include "render/display.h"
#include "render/layers.h"
#include "render/sprites.h"
#include "render/text.h"
#include "script/interpreter.h"
#include "script/keys.h"
#include "script/project.h"
#include "shell/frontend.h"
#include "shell/live_reload.h"
#include "shell/overlay.h"
#include "shell/settings.h"
#include "shell/window.h"
#include "world/camera.h"
#include "world/objects.h"
#include "world/player.h"
#include "world/progress.h"
#include "world/update.h"
#include "world/weather.h"

// The project numbers do not follow the stage numbers.
const StageEntry StageTable[kStageCount] = {
    {"STAGE02.PRJ", "music\\MUSIC02.MSD", WeatherNone},
    {"STAGE05.PRJ", "music\\MUSIC05.MSD", WeatherNone},
    {"STAGE06.PRJ", "music\\MUSIC05.MSD", WeatherSnow},
    {"STAGE04.PRJ", "music\\MUSIC04.MSD", WeatherNone},
    {"STAGE01.PRJ", "music\\MUSIC01.MSD", WeatherNone},
    {"STAGE03.PRJ", "music\\MUSIC03.MSD", WeatherRising},
    {"STAGE07.PRJ", "music\\MUSIC05.MSD", WeatherNone},
};

namespace {

constexpr ScreenRect kFullScreen{0, 0, 640, 480};
constexpr uint32_t kFrameGapMs = 25;

// "Not above 0.0", so a NaN energy counts as dead too.  A player index outside the table
// (the loader never gives one) reads as alive rather than past the records.
bool playerDead() {
    const ObjectRecord* p = playerRecord();
    return p && !(p->energy > 0.0);
}

double playerEnergy() {
    const ObjectRecord* p = playerRecord();
    return p ? p->energy : 0.0;
}

void copyImageSlotZero() {
    if (const Surface* picture = imageSlots.slots[0]) {
        copyToBackBuffer(0, 0, picture, kFullScreen, 0);
    }
}

}  // namespace

void startRun() {
    if (progress.stage < 1 || progress.stage > kStageCount) progress.stage = 1;
    progress.lives = 3;
    progress.specialStock = 3;
    progress.score = 0;
    progress.invulnerableTimer = 0;
    progress.blinkPhase = 0;
    progress.powerLevel = 0;
    progress.longInvulnerable = 0;
    progress.hitsAtLevel = 0;
    progress.gameComplete = 0;
    progress.gameOver = 0;
    progress.quitRequested = 0;
}

void startStage() {
    platform::noteOnTape(platform::kTapeNoteStage, progress.stage);
    if (soundBank.soundAvailable == 1) {
        for (int slot = 0; slot < kFixedSoundCount; ++slot) {
            soundBank.fixedSounds[slot] = createSoundObject(FixedSoundFiles[slot], 2);
        }
    }
    // The loading picture stays up while the stage loads.
    loadImageIntoSlot(0, "loading.BMP");
    copyImageSlotZero();
    present(1);

    const bool preview = !driverOptions.project.empty();
    // A preview is an author looking at one project, not progress through the game.
    if (!preview && progress.stage >= progress.bestStage) {
        progress.bestStage = progress.stage;
        writeSettings();
    }

    if (preview) {
        loadProject(driverOptions.project.c_str());
    } else if (progress.stage >= 1 && progress.stage <= kStageCount) {
        const StageEntry& entry = StageTable[progress.stage - 1];
        loadProject(entry.projectFile);
        startMusic(entry.musicFile, 1);
        if (entry.weather == WeatherSnow) setupSnow();
        if (entry.weather == WeatherRising) setupRising();
    }

    setClipRect(0, 0, 639, 479);
    loadSpriteSet(kTextSpriteSlot, "TEXT.SPR");
    loadSpriteSet(kChangeSpriteSlot, "CHANGE.SPR");

    progress.stageCleared = 0;
    // Focus lost in a menu does not pause the stage that follows.
    driverState.pauseRequested = 0;
    driverState.introDone = 0;
    driverState.bannerCounter = 0;
}

namespace {

// Draws one frame and presents it.  Returns true when the stage ends in this frame (a banner
// ran out, or the player died with lives to spare); that frame is not presented.
bool drawFrame() {
    if (scriptState.backMode == 3) copyImageSlotZero();
    drawLayer(0, camera);
    drawLayer(1, camera);
    drawLayer(2, camera);
    drawObjectsAndWeather();
    drawLayer(3, camera);

    if (driverState.introDone == 0) {
        drawSprite(300, 200, kTextSpriteSlot, 0, 0);
        drawSpriteText(400, 200, 1, "%2d", progress.stage);
    }
    if (progress.stageCleared == 1) {
        drawSprite(320, 240, kTextSpriteSlot, 4, 0);
        if (++driverState.bannerCounter >= kBannerPasses) return true;
    }
    if (playerDead()) {
        if (progress.lives != 1) return true;
        progress.gameOver = 1;
        drawSprite(320, 240, kTextSpriteSlot, 5, 0);
        if (++driverState.bannerCounter >= kBannerPasses) return true;
    }
    drawHud(progress.lives, progress.specialStock, progress.score, playerEnergy());
    drawLiveReloadOverlay();
    present(driverState.presentMode);
    return false;
}

void setMusicPaused(int paused) {
    AudioLock lock;
    mixer.musicPaused = paused;
}

// P, the pad's Guide (or Start held), or the window losing the focus.  Both keys are read
// every pass so a press of either is never left over for later.
bool pauseWanted() {
    const bool p = platform::keyWasPressed(platform::VkP);
    const bool pad = platform::keyWasPressed(platform::VkPause);
    const bool focus = driverState.pauseRequested != 0;
    driverState.pauseRequested = 0;
    return p || pad || focus;
}

// Holds the stage: no pass runs, the frame shown stays with the "PAUSED" card over it and the
// music holds its place.  P or Guide go on; ESC goes on to leave the stage as it always does.
// A headless run whose script has no key left to press goes on at once rather than hang.
void pauseStage() {
    constexpr uint64_t kPauseFrameUs = 33000;
    driverState.paused = 1;
    updateOverlay();
    setMusicPaused(1);
    presentAgain();
    while (!driverState.programEnded) {
        if (pumpOneMessage()) {
            presentAgain();  // F1 may have changed the cards
            continue;
        }
        const bool p = platform::keyWasPressed(platform::VkP);
        const bool pad = platform::keyWasPressed(platform::VkPause);
        if (p || pad || platform::keyIsDown(platform::VkEscape)) break;
        if (platform::isHeadless() && platform::scriptedKeyEventsLeft() == 0) break;
        platform::relax(kPauseFrameUs);
        presentAgain();
    }
    driverState.paused = 0;
    driverState.pauseRequested = 0;
    updateOverlay();
    setMusicPaused(0);
    // The time spent paused is not owed: the next step is one step from now, and the next
    // frame is drawn.
    frameClock.debt = 0;
    frameClock.lastCount = static_cast<int32_t>(readQuarterCount());
    driverState.frameDeadline = platform::timeGetTime() + kFrameGapMs;
}

// One pass with no window message waiting.  Returns true when the stage ends.
bool idlePass() {
    if (pauseWanted()) {
        pauseStage();
        if (driverState.programEnded) return false;
    }
    // The rest of the pass still runs; the stage ends before the next one.
    if (platform::keyIsDown(platform::VkEscape)) progress.quitRequested = 1;
    if (platform::keyIsDown(platform::VkTab)) {
        if (driverState.tabLatch == 0) {
            driverState.presentMode = driverState.presentMode ? 0 : 1;
            driverState.tabLatch = 1;
        }
    } else {
        driverState.tabLatch = 0;
    }

    runScriptPass(objects);
    if (progress.stageCleared == 0 && progress.gameOver == 0) {
        controlPlayer();
        updateObjects();
    }
    if (driverState.introDone == 0 && ++driverState.bannerCounter >= kBannerPasses) {
        driverState.introDone = 1;
        driverState.bannerCounter = 0;
    }

    const uint32_t now = platform::timeGetTime();
    const int onTime = frameClock.tick();
    bool stageEnds = false;
    if (onTime && now < driverState.frameDeadline) stageEnds = drawFrame();
    if (!stageEnds) driverState.frameDeadline = now + kFrameGapMs;

    ++driverState.idlePasses;
    if (driverOptions.passLimit > 0 && driverState.idlePasses >= driverOptions.passLimit) {
        endProgram(0);
    }
    return stageEnds;
}

}  // namespace

int endStage() {
    stopMusic();
    const bool cleared = progress.stageCleared == 1;
    if (cleared) {
        progress.invulnerableTimer = 0;
        progress.blinkPhase = 0;
        ++progress.stage;
        if (progress.stage == kStageCount + 1) progress.gameComplete = 1;
    }
    if (playerDead()) {
        --progress.lives;
        progress.invulnerableTimer = 0;
        progress.blinkPhase = 0;
        progress.specialStock = 3;
        progress.hitsAtLevel = 0;
    }
    fillBackBuffer(packColour(0, 0, 0));
    present(1);

    releaseImageSlots();
    releaseTileMap();
    releaseSpriteSets();
    releaseTileSet();
    releaseAllSounds();

    if (progress.gameOver == 1 && showContinueScreen() == 0) {
        progress.lives = 3;
        progress.specialStock = 3;
        progress.hitsAtLevel = 0;
        progress.gameOver = 0;
    }
    return cleared ? 1 : 0;
}

namespace {

bool runGoesOn() {
    return progress.quitRequested == 0 && progress.gameOver == 0 && progress.gameComplete == 0 &&
           !driverState.programEnded;
}

// Creates the window, the display and the sound device.  0 when the game cannot run.
int startPlatform() {
    if (!platform::createWindow("PLOMBIRA GAME", 640, 480)) return 0;
    // Every asset table starts empty: the tile-map layers, the tile set, the image slots and
    // the sprite-set slots.
    resetAssetTables();
    if (!openDisplay(640, 480, 16)) return 0;
    return openSound();
}

}  // namespace

void buildTables() {
    buildTrigTables();
}

int stagePass() {
    if (pumpOneMessage()) return 0;
    return idlePass() ? 1 : 0;
}

// The stage's assets go and the project starts again on the rebuilt data, in the same
// window, with the run's counters as they were.
void restartStage() {
    stopMusic();
    releaseImageSlots();
    releaseTileMap();
    releaseSpriteSets();
    releaseTileSet();
    releaseAllSounds();
    startStage();
    liveReloadDone();
}

int playStage() {
    startStage();
    while (progress.quitRequested == 0 && !driverState.programEnded) {
        if (liveReloadDue()) restartStage();
        if (stagePass()) break;
    }
    // A quit message ends the program at once, without the stage's clean-up.
    if (driverState.programEnded) return 0;
    return endStage();
}

void playRun() {
    startRun();
    while (runGoesOn()) {
        // A previewed project has no next stage: clearing it ends the run.
        if (playStage() && !driverOptions.project.empty()) return;
    }
}

void frontEndLoop() {
    while (!driverState.programEnded) {
        const int choice = showTitleMenu();
        if (driverState.programEnded || choice == 3) return;
        if (choice == 1) {
            if (showLoadScreen() == 0) continue;
        } else if (choice == 2) {
            showStaffRoll();
            continue;
        }
        playRun();
        if (driverState.programEnded) return;
        if (progress.gameComplete == 1) showEnding();
    }
}

int gameMain() {
    driverState.presentMode = 1;
    driverState.tabLatch = 0;
    if (!startPlatform()) return 0;
    for (SoundObject*& slot : soundBank.fixedSounds) slot = nullptr;
    buildTables();
    createSettingsDirectory();
    readSettings();

    if (driverOptions.project.empty()) {
        frontEndLoop();
    } else {
        // A preview plays by the rules of the stage it stands in for (its jump height, the
        // kinds' stage rules, the score factors); the run start keeps a stage in 1..7.
        if (driverOptions.stage != 0) progress.stage = driverOptions.stage;
        playRun();
    }
    if (driverState.programEnded) return driverState.exitCode;

    destroyMainWindow();
    return 1;
}

// The five screens around the stages.  Each one loads its picture, backdrop, menu sprites,
// music and menu sounds, runs its own message-and-draw loop at the display's flip rate until
// the player answers, and leaves every image, sprite-set and sound slot empty behind it.
// They read the asynchronous key state directly: no KeyState, no FrameClock.
#include "shell/frontend.h"

#include "assets/images.h"
#include "assets/sprites.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "platform/key_bits.h"
#include "platform/platform.h"
#include "render/display.h"
#include "render/layers.h"
#include "render/screen_effects.h"
#include "render/sprites.h"
#include "shell/driver_state.h"
#include "shell/messages.h"
#include "world/progress.h"

namespace {

// Image slot 0 holds the screen's picture, image slot 1 its backdrop, sprite-set slot 0 its
// menu items; sound slots 0 and 1 of the fixed bank are the move and confirm sounds.
struct ScreenEntry {
    const char* picture;
    const char* backdrop;     // nullptr: none
    const char* menuSprites;  // nullptr: none
    const char* music;
    const char* moveSound;  // nullptr: no sounds loaded
    const char* confirmSound;
};

enum ScreenId : int { ScreenTitle, ScreenLoad, ScreenContinue, ScreenStaff, ScreenEnding };

const ScreenEntry ScreenTable[] = {
    {"TITLE.BMP", nullptr, "MENU.SPR", "music\\MUSIC07.MSD", "SOUND\\MOVE.wsw", "SOUND\\CLICK.wsw"},
    {"LOAD.BMP", "rotate.BMP", "LOADSPR.SPR", "music\\MUSIC07.MSD", "SOUND\\MOVE.wsw",
     "SOUND\\CLICK.wsw"},
    {"CONTINUE.BMP", "rotate.BMP", "CMENU.SPR", "music\\MUSIC09.MSD", "SOUND\\MOVE.WAV",
     "SOUND\\CLICK.WAV"},
    {"STAFF.BMP", "rotate.BMP", nullptr, "music\\MUSIC07.MSD", nullptr, nullptr},
    {"end-grp.BMP", "rotate2.BMP", nullptr, "music\\MUSIC05.MSD", nullptr, nullptr},
};

struct MenuItem {
    int x, y;
};

// Item k is action k of the menu sprites: step 1 when it is the selection, step 0 otherwise.
const MenuItem TitleItems[] = {{540, 280}, {540, 330}, {540, 380}, {540, 430}};
const MenuItem ContinueItems[] = {{260, 380}, {380, 380}};
const MenuItem LoadItems[] = {{142, 160}, {142, 228}, {142, 298}, {404, 160},
                              {404, 228}, {404, 298}, {274, 366}};

constexpr int kTitleItemCount = 4;
constexpr int kContinueItemCount = 2;
constexpr int kLoadItemCount = 7;

constexpr int kBandHeight = 20;
constexpr uint32_t kClosingPauseMs = 500;
constexpr ScreenRect kWholePicture{0, 0, 640, 480};

constexpr int kMoveSound = 0;
constexpr int kConfirmSound = 1;

Surface* picture() {
    return imageSlots.slots[0];
}
Surface* backdropPicture() {
    return imageSlots.slots[1];
}

void loadSound(int slot, const char* file) {
    // A slot still holding something would leak it.
    destroySoundObject(soundBank.fixedSounds[slot]);
    soundBank.fixedSounds[slot] = createSoundObject(file, 2);
}

void loadMenuSounds(const ScreenEntry& screen) {
    if (soundBank.soundAvailable != 1 || !screen.moveSound) return;
    loadSound(kMoveSound, screen.moveSound);
    loadSound(kConfirmSound, screen.confirmSound);
}

// Every way out of a screen: the music stops and every slot it used is empty again.
void releaseScreen() {
    stopMusic();
    releaseAllSounds();
    releaseImageSlots();
    releaseSpriteSets();
}

// A press of `previousKey` or `nextKey` moves the cursor round the `count` items.
void moveCursor(int& selection, int count, int previousKey, int nextKey) {
    if (platform::keyWasPressed(previousKey)) {
        selection = selection == 0 ? count - 1 : selection - 1;
        playFixedSound(kMoveSound);
    }
    if (platform::keyWasPressed(nextKey)) {
        selection = selection == count - 1 ? 0 : selection + 1;
        playFixedSound(kMoveSound);
    }
}

void drawMenu(const MenuItem* items, int count, int selected) {
    for (int k = 0; k < count; ++k) {
        drawSprite(items[k].x, items[k].y, 0, k, k == selected ? 1 : 0);
    }
}

// The frame the continue, load, staff and ending screens share: the backdrop scrolling
// behind the colour-keyed picture.
void drawBackdropFrame() {
    fillBackBuffer(packColour(0, 0, 0));
    drawScrollingBackdrop(backdropPicture());
    copyImageRect(kWholePicture, 0, 0, picture(), 1);
}

// Loads the picture and the backdrop, wipes the picture in, then keys both on black.
void openBackdropScreen(const ScreenEntry& screen) {
    loadImageIntoSlot(0, screen.picture);
    loadImageIntoSlot(1, screen.backdrop);
    wipeTransition(kBandHeight, picture(), 0);
    setSourceColourKey(picture(), 0);
    setSourceColourKey(backdropPicture(), 0);
}

// Headless, nobody may be there to answer: without an input script a screen answers for
// the player at once; with one, once the script has no events left and the screen has drawn
// kUnattendedFrames frames since the last one.  A player at a real keyboard is always waited
// for.
struct UnattendedWatch {
    int eventsLeft = -1;
    int quietFrames = 0;

    // Called once per drawn frame.
    bool answerDue() {
        if (!platform::isHeadless()) return false;
        if (platform::options().inputFile.empty()) return true;
        const int left = platform::scriptedKeyEventsLeft();
        if (left != eventsLeft) {
            eventsLeft = left;
            quietFrames = 0;
        }
        return left == 0 && ++quietFrames >= kUnattendedFrames;
    }
};

// The picture screens: the staff roll and the ending.
int showPictureScreen(const ScreenEntry& screen, bool escapeLeaves) {
    openBackdropScreen(screen);
    startMusic(screen.music, 1);

    UnattendedWatch watch;
    while (!driverState.programEnded) {
        const bool message = pumpOneMessage() != 0;
        if (driverState.programEnded) break;
        if (!message && (platform::keyIsDown(platform::VkReturn) ||
                         (escapeLeaves && platform::keyIsDown(platform::VkEscape)))) {
            break;
        }
        drawBackdropFrame();
        present(1);
        if (!message && watch.answerDue()) break;
    }
    if (!driverState.programEnded) {
        stopMusic();
        playFixedSound(kConfirmSound);
        busyWait(kClosingPauseMs);
        wipeTransition(kBandHeight, picture(), 1);
    }
    releaseScreen();
    return 1;
}

}  // namespace

int wipeTransition(int bandHeight, const Surface* image, int direction) {
    WipeBands wipe = startWipe(bandHeight, direction);
    bool done = false;
    while (!done) {
        pumpOneMessage();
        if (driverState.programEnded) return 1;
        done = drawWipeFrame(wipe, image);
        present(1);
    }
    return 1;
}

int showTitleMenu() {
    const ScreenEntry& screen = ScreenTable[ScreenTitle];
    int selection = 0;
    // Presses made before the menu opened do not count.
    platform::keyWasPressed(platform::VkUp);
    platform::keyWasPressed(platform::VkDown);

    loadImageIntoSlot(0, screen.picture);
    loadSpriteSet(0, screen.menuSprites);
    startMusic(screen.music, 1);
    loadMenuSounds(screen);
    wipeTransition(kBandHeight, picture(), 0);

    UnattendedWatch watch;
    while (!driverState.programEnded) {
        if (pumpOneMessage()) continue;
        drawMenu(TitleItems, kTitleItemCount, selection);
        moveCursor(selection, kTitleItemCount, platform::VkUp, platform::VkDown);
        present(1);
        // The background the next frame's items are drawn on.
        copyImageRect(kWholePicture, 0, 0, picture(), 0);
        if (platform::keyIsDown(platform::VkReturn)) break;
        if (watch.answerDue()) {
            selection = 0;  // start a run
            break;
        }
    }
    if (!driverState.programEnded) {
        stopMusic();
        playFixedSound(kConfirmSound);
        wipeTransition(kBandHeight, picture(), 1);
        busyWait(kClosingPauseMs);
        fillBackBuffer(packColour(0, 0, 0));
        present(1);
    }
    releaseScreen();
    return selection;
}

int showContinueScreen() {
    const ScreenEntry& screen = ScreenTable[ScreenContinue];
    // --continue-answer decides for the player at once; unattended, the run gives up.
    const bool answered = driverOptions.continueAnswer == 0 || driverOptions.continueAnswer == 1;
    const int defaultAnswer = answered ? driverOptions.continueAnswer : 1;
    int selection = 0;

    loadImageIntoSlot(0, screen.picture);
    loadSpriteSet(0, screen.menuSprites);
    loadImageIntoSlot(1, screen.backdrop);
    wipeTransition(kBandHeight, picture(), 0);
    setSourceColourKey(picture(), 0);
    setSourceColourKey(backdropPicture(), 0);
    startMusic(screen.music, 1);
    loadMenuSounds(screen);

    UnattendedWatch watch;
    while (!driverState.programEnded) {
        if (pumpOneMessage()) continue;
        drawBackdropFrame();
        drawMenu(ContinueItems, kContinueItemCount, selection);
        moveCursor(selection, kContinueItemCount, platform::VkLeft, platform::VkRight);
        present(1);
        if (platform::keyIsDown(platform::VkReturn)) break;
        if (answered || watch.answerDue()) {
            selection = defaultAnswer;
            break;
        }
    }
    if (driverState.programEnded) {
        releaseScreen();
        return 1;
    }
    stopMusic();
    playFixedSound(kConfirmSound);
    busyWait(kClosingPauseMs);
    wipeTransition(kBandHeight, picture(), 1);
    releaseScreen();
    return selection;
}

int showLoadScreen() {
    const ScreenEntry& screen = ScreenTable[ScreenLoad];
    openBackdropScreen(screen);
    loadSpriteSet(0, screen.menuSprites);

    // The latest stage reached is offered first.
    const int best = progress.bestStage;
    int selection = best;
    startMusic(screen.music, 1);
    loadMenuSounds(screen);

    UnattendedWatch watch;
    while (!driverState.programEnded) {
        if (pumpOneMessage()) continue;
        drawBackdropFrame();
        // Stage k + 1 is item k; a selection above 7 (a hand-edited best stage) lights none.
        drawMenu(LoadItems, kLoadItemCount, selection - 1);
        // Both keys of a direction are asked, so neither keeps a press for a later frame.
        const bool up = platform::keyWasPressed(platform::VkUp),
                   left = platform::keyWasPressed(platform::VkLeft);
        const bool down = platform::keyWasPressed(platform::VkDown),
                   right = platform::keyWasPressed(platform::VkRight);
        const bool back = up || left;
        const bool forward = down || right;
        if (back) {
            if (--selection < 1) selection = best;
            playFixedSound(kMoveSound);
        }
        if (forward) {
            if (++selection > best) selection = 1;
            playFixedSound(kMoveSound);
        }
        if (selection > best) selection = best;
        present(1);
        if (platform::keyIsDown(platform::VkReturn)) {
            playFixedSound(kConfirmSound);
            progress.stage = selection;
            break;
        }
        if (platform::keyIsDown(platform::VkEscape) || watch.answerDue()) {
            progress.stage = 0;  // left without choosing
            break;
        }
    }
    releaseScreen();
    // A quit is no choice: the stage stays as it was and the caller sees no stage to start.
    return driverState.programEnded ? 0 : progress.stage;
}

int showStaffRoll() {
    return showPictureScreen(ScreenTable[ScreenStaff], true);
}

int showEnding() {
    return showPictureScreen(ScreenTable[ScreenEnding], false);
}

// World commands: the script's hold on the stage.  They move, create, show and query objects,
// steer and scroll the camera, play and register sounds, set the backgrounds and change world
// settings.  An object operand that names no live record, or a sound slot outside the bank,
// makes the command do nothing beyond reading its operands, so the program counter always
// lands on the next instruction.
#include "script/world_commands.h"

#include <cstring>
#include <string>

#include "assets/images.h"
#include "audio/sound.h"
#include "platform/platform.h"
#include "render/display.h"
#include "script/keywords.h"
#include "world/camera.h"
#include "world/movement.h"
#include "world/numeric.h"
#include "world/objects.h"
#include "world/terrain.h"

namespace {

// Waiting commands put `pc` back on their own opcode.
void repeatInstruction(Opcode opcode) {
    scriptState.pc -= keywordForOpcode(opcode)->size;
}

// The followed object stands at the follow offset on screen.
int32_t cameraFor(double position, int32_t offset) {
    return clampToInt32(static_cast<int64_t>(truncToInt32(position)) - offset);
}

bool isFollowedInAutoMode(int32_t index) {
    return scriptState.manualMode == 0 && index == scriptState.followObject;
}

// "FALSE" as a prefix (five bytes) means no picture; "TRUE" counts only as the whole name.
bool namesNoPicture(const char* name) {
    return startsWithNoCase(name, "FALSE", 5) != 0;
}

// A picture name must fit the state's name field with its zero.
bool imageNameFits(const char* name) {
    if (std::strlen(name) < static_cast<size_t>(kImageNameSize)) return true;
    platform::logVerboseOnce(std::string("picture name \"") + name + "\" is longer than 15 bytes");
    return false;
}

SoundObject** stageSlot(int32_t slot) {
    if (slot < 0 || slot >= kSoundSlots) return nullptr;
    return &soundBank.stageSounds[slot];
}

// One step of a move toward `target` on one axis.  The last step before the target covers up
// to two steps, and the step that arrives leaves the camera where it was.
void moveToward(double& position, double target, double step, int32_t index, int32_t followOffset,
                int32_t& cameraAxis) {
    if (target < position) {
        position -= step;
        if (target >= position - step)
            position = target;
        else if (isFollowedInAutoMode(index))
            cameraAxis = cameraFor(position, followOffset);
    }
    if (target > position) {
        position += step;
        if (target <= position + step)
            position = target;
        else if (isFollowedInAutoMode(index))
            cameraAxis = cameraFor(position, followOffset);
    }
}

int32_t moveCommand(ObjectTable& table, bool vertical) {
    const int32_t index = readValue();
    const double target = readOperand();
    const double step = readValue();
    ObjectRecord* r = liveRecord(table, index);
    if (!r) return kPassContinues;
    if (vertical)
        moveToward(r->y, target, step, index, scriptState.followOffsetY, camera.y);
    else
        moveToward(r->x, target, step, index, scriptState.followOffsetX, camera.x);
    return kPassContinues;
}

// Scrolling one camera axis toward a target.  With the wait flag the camera takes one step
// per pass and the script stays here until it arrives; without it the command would run
// again at once until it arrives, which lands the camera on the target within this pass.  A
// step of 0 or less could never arrive, so it arrives at once.
int32_t scrollCommand(Opcode opcode, int32_t& cameraAxis) {
    const int32_t target = readValue();
    const int32_t step = readValue();
    const int32_t wait = readOperand();
    if (wait != 1 || step <= 0) {
        cameraAxis = target;
        return wait == 1 ? kPassEnds : kPassContinues;
    }
    bool arrived = true;
    int64_t position = cameraAxis;
    if (position > target) {
        position -= step;
        if (position <= target)
            position = target;
        else
            arrived = false;
    }
    if (position < target) {
        position += step;
        if (position >= target)
            position = target;
        else
            arrived = false;
    }
    cameraAxis = clampToInt32(position);
    if (!arrived) repeatInstruction(opcode);
    return kPassEnds;
}

}  // namespace

// ---- objects ------------------------------------------------------------------------------

int32_t commandMoveX(ObjectTable& table) {
    return moveCommand(table, false);
}
int32_t commandMoveY(ObjectTable& table) {
    return moveCommand(table, true);
}

int32_t commandAction(ObjectTable& table) {
    ObjectRecord* r = liveRecord(table, readValue());
    const int32_t action = readValue();
    const int32_t flag = readOperand();
    if (r) {
        r->action = action;
        r->animMode = flag == 1 ? 100 : 200;
    }
    return kPassContinues;
}

int32_t commandStop(ObjectTable& table) {
    if (ObjectRecord* r = liveRecord(table, readValue())) {
        r->animMode = 0;
        r->step = 0;
    }
    return kPassContinues;
}

int32_t commandObject(ObjectTable& table) {
    ObjectRecord* r = liveRecord(table, readValueOrNone());
    const int32_t kind = readValueOrNone();
    const int32_t spriteSet = readValueOrNone();
    const int32_t x = readValueOrNone();
    const int32_t y = readValueOrNone();
    const int32_t action = readValueOrNone();
    const int32_t step = readValueOrNone();
    const int32_t facing = readOperand();  // three-way flag: 1, 0, or -1 for unchanged
    if (!r) return kPassContinues;
    if (kind >= 0) r->kind = kind;
    if (spriteSet >= 0) r->spriteSet = spriteSet;
    if (x >= 0) r->x = x;
    if (y >= 0) r->y = y;
    if (action >= 0) r->action = action;
    if (step >= 0) r->step = step;
    if (facing >= 0) r->facing = facing;
    return kPassContinues;
}

int32_t commandTurn(ObjectTable& table) {
    ObjectRecord* r = liveRecord(table, readValue());
    const int32_t flag = readOperand();
    if (r) r->facing = flag;
    return kPassContinues;
}

int32_t commandShow(ObjectTable& table) {
    if (ObjectRecord* r = liveRecord(table, readValue())) r->visible = 1;
    return kPassContinues;
}

int32_t commandHide(ObjectTable& table) {
    if (ObjectRecord* r = liveRecord(table, readValue())) r->visible = 0;
    return kPassContinues;
}

// Appends the new object as the last record; a full table refuses it.
int32_t commandCreate(ObjectTable& table) {
    const int32_t kind = readValue();
    const int32_t x = readValue();
    const int32_t y = readValue();
    const int32_t spriteSet = readValue();
    const int32_t action = readValue();
    const int32_t facing = readOperand();
    if (!spawnObject(table, kind, x, y, spriteSet, action, 0, facing))
        platform::logVerboseOnce("script object creation refused: the object table is full");
    return kPassContinues;
}

int32_t commandCollision(ObjectTable& table) {
    int32_t* touching = readVariable();
    int32_t* attribute = readVariable();
    ObjectRecord* r = liveRecord(table, readValue());
    if (!r) return kPassContinues;
    if (touching) *touching = r->touching;
    if (attribute) *attribute = r->attribute;
    return kPassContinues;
}

int32_t commandReadX(ObjectTable& table) {
    int32_t* variable = readVariable();
    ObjectRecord* r = liveRecord(table, readValue());
    if (variable && r) *variable = truncToInt32(r->x);
    return kPassContinues;
}

int32_t commandReadY(ObjectTable& table) {
    int32_t* variable = readVariable();
    ObjectRecord* r = liveRecord(table, readValue());
    if (variable && r) *variable = truncToInt32(r->y);
    return kPassContinues;
}

int32_t commandReadInfo(ObjectTable& table) {
    int32_t* variable = readVariable();
    ObjectRecord* r = liveRecord(table, readValue());
    const int32_t field = readOperand();
    if (!variable || !r) return kPassContinues;
    switch (field) {
        case 0:
            *variable = r->kind;
            break;  // TYPE
        case 1:
            *variable = truncToInt32(r->airborne);
            break;  // JUMP
        case 2:
            *variable = r->step;
            break;  // FRAME
        case 3:
            *variable = r->facing;
            break;  // FLIP
        case 4:
            *variable = r->attribute == 2 ? 1 : 0;
            break;  // DEATH
        default:
            break;
    }
    return kPassContinues;
}

// One patrol step between the record's range ends; it rests 50 executions at each end. The
// leftward step is its own test after the rightward one, not an else: the execution that turns
// the object at the right end already steps it back, while the turn at the left end waits for
// the next execution to step right.
int32_t commandPatrol(ObjectTable& table) {
    const int32_t index = readValue();
    readValue();  // read, and without effect
    const double step = readValue();
    ObjectRecord* r = liveRecord(table, index);
    if (!r) return kPassContinues;
    if (r->facing != 0) {
        r->x += step;
        if (r->rangeRight <= r->x) {
            r->x = r->rangeRight;
            if (++r->counter >= 50) {
                r->facing = 0;
                r->counter = 0;
            }
        } else if (isFollowedInAutoMode(index)) {
            camera.x = cameraFor(r->x, scriptState.followOffsetX);
        }
    }
    if (r->facing == 0) {
        r->x -= step;
        if (r->rangeLeft >= r->x) {
            r->x = r->rangeLeft;
            if (++r->counter >= 50) {
                r->facing = 1;
                r->counter = 0;
            }
        } else if (isFollowedInAutoMode(index)) {
            camera.x = cameraFor(r->x, scriptState.followOffsetX);
        }
    }
    return kPassContinues;
}

int32_t commandJump(ObjectTable& table) {
    ObjectRecord* r = liveRecord(table, readValue());
    if (r && r->airborne == 0.0) {
        r->airborne = 1.0;
        r->verticalSpeed = scriptState.jumpSpeed;
    }
    return kPassContinues;
}

int32_t commandPlayer(ObjectTable& table) {
    const int32_t index = readValue();
    if (liveRecord(table, index)) table.playerIndex = index;
    return kPassContinues;
}

// ---- camera -------------------------------------------------------------------------------

int32_t commandFollow(ObjectTable& table) {
    const int32_t index = readValueOrNone();
    const int32_t offsetX = readValueOrNone();
    const int32_t offsetY = readValueOrNone();
    ObjectRecord* r = liveRecord(table, index);
    if (!r && index != -1) return kPassContinues;  // -1 stops the following
    scriptState.followObject = index;
    scriptState.followOffsetX = offsetX;
    scriptState.followOffsetY = offsetY;
    if (r) {
        camera.x = cameraFor(r->x, offsetX);
        camera.y = cameraFor(r->y, offsetY);
    }
    return kPassContinues;
}

int32_t commandCamera(ObjectTable&) {
    const int32_t x = readValueOrNone();
    const int32_t y = readValueOrNone();
    if (x >= 0) camera.x = x;
    if (y >= 0) camera.y = y;
    return kPassContinues;
}

int32_t commandScrollX(ObjectTable&) {
    return scrollCommand(OpScrollX, camera.x);
}
int32_t commandScrollY(ObjectTable&) {
    return scrollCommand(OpScrollY, camera.y);
}

int32_t commandScrollArea(ObjectTable&) {
    for (int32_t& edge : scriptState.scrollArea) edge = readValue();
    return kPassContinues;
}

int32_t commandScreenX(ObjectTable&) {
    if (int32_t* variable = readVariable()) *variable = camera.x;
    return kPassContinues;
}

int32_t commandScreenY(ObjectTable&) {
    if (int32_t* variable = readVariable()) *variable = camera.y;
    return kPassContinues;
}

// ---- world settings -----------------------------------------------------------------------

int32_t commandTerrain(ObjectTable&) {
    terrainLayer = readValue();
    return kPassContinues;
}

int32_t commandGravity(ObjectTable&) {
    gravity = readValue();
    scriptState.jumpSpeed = readValue();
    return kPassContinues;
}

int32_t commandIllumination(ObjectTable&) {
    readValue();  // the level has no effect
    return kPassEnds;
}

int32_t commandBattleMode(ObjectTable&) {
    readOperand();  // the flag has no effect
    return kPassContinues;
}

// ---- sounds -------------------------------------------------------------------------------

int32_t commandSound(ObjectTable&) {
    SoundObject** slot = stageSlot(readValue());
    const int32_t word = readOperand();
    if (soundBank.soundAvailable != 1 || !slot) return kPassContinues;
    if (word == 0) playSound(*slot, 0);
    if (word == 1) playSound(*slot, 1);
    if (word == 2) stopSound(*slot);
    return kPassContinues;
}

int32_t commandRegisterSound(ObjectTable&) {
    SoundObject** slot = stageSlot(readValue());
    const std::string fileName = readString();
    const int32_t buffers = readValue();
    if (soundBank.soundAvailable != 1 || !slot) return kPassContinues;
    if (*slot) {
        destroySoundObject(*slot);
        *slot = nullptr;
    }
    *slot = createSoundObject(("SOUND//" + fileName).c_str(), buffers);
    return kPassContinues;
}

// ---- backgrounds --------------------------------------------------------------------------

// Image slot 0 is emptied first in every case; only a picture name loads anything.
int32_t commandBackBackground(ObjectTable&) {
    const char* name = readString();
    releaseSurface(imageSlots.slots[0]);
    if (namesNoPicture(name)) {
        scriptState.backMode = 1;
    } else if (equalsNoCase(name, "TRUE")) {
        scriptState.backMode = 2;
    } else {
        if (imageNameFits(name)) {
            std::strcpy(scriptState.backImageName, name);
            loadImageIntoSlot(0, name);
        }
        scriptState.backMode = 3;
    }
    return kPassContinues;
}

int32_t commandFrontBackground(ObjectTable&) {
    const char* name = readString();
    releaseSurface(imageSlots.slots[1]);
    if (!namesNoPicture(name) && imageNameFits(name)) {
        std::strcpy(scriptState.frontImageName, name);
        if (loadImageIntoSlot(1, name)) setSourceColourKey(imageSlots.slots[1], 0);
    }
    return kPassContinues;
}

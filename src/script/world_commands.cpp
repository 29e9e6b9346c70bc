// World commands.  Placeholder bodies: each one steps over its operands so the program counter
// stays on the instruction grid until the real commands land here.
#include "script/world_commands.h"

#include "script/keywords.h"

namespace {

int32_t skipOperands(Opcode opcode, int32_t result = kPassContinues) {
    scriptState.pc += keywordForOpcode(opcode)->size - 1;
    return result;
}

}  // namespace

int32_t commandMoveX(ObjectTable&) { return skipOperands(OpMoveX); }
int32_t commandMoveY(ObjectTable&) { return skipOperands(OpMoveY); }
int32_t commandAction(ObjectTable&) { return skipOperands(OpAction); }
int32_t commandStop(ObjectTable&) { return skipOperands(OpStop); }
int32_t commandFollow(ObjectTable&) { return skipOperands(OpFollow); }
int32_t commandCamera(ObjectTable&) { return skipOperands(OpCamera); }
int32_t commandObject(ObjectTable&) { return skipOperands(OpObject); }
int32_t commandScrollX(ObjectTable&) { return skipOperands(OpScrollX); }
int32_t commandScrollY(ObjectTable&) { return skipOperands(OpScrollY); }
int32_t commandTurn(ObjectTable&) { return skipOperands(OpTurn); }
int32_t commandShow(ObjectTable&) { return skipOperands(OpShow); }
int32_t commandHide(ObjectTable&) { return skipOperands(OpHide); }
int32_t commandCreate(ObjectTable&) { return skipOperands(OpCreate); }
int32_t commandCollision(ObjectTable&) { return skipOperands(OpCollision); }
int32_t commandReadX(ObjectTable&) { return skipOperands(OpReadX); }
int32_t commandReadY(ObjectTable&) { return skipOperands(OpReadY); }
int32_t commandIllumination(ObjectTable&) { return skipOperands(OpIllumination, kPassEnds); }
int32_t commandSound(ObjectTable&) { return skipOperands(OpSound); }
int32_t commandPlayer(ObjectTable&) { return skipOperands(OpPlayer); }
int32_t commandTerrain(ObjectTable&) { return skipOperands(OpTerrain); }
int32_t commandScrollArea(ObjectTable&) { return skipOperands(OpScrollArea); }
int32_t commandPatrol(ObjectTable&) { return skipOperands(OpPatrol); }
int32_t commandReadInfo(ObjectTable&) { return skipOperands(OpReadInfo); }
int32_t commandGravity(ObjectTable&) { return skipOperands(OpGravity); }
int32_t commandJump(ObjectTable&) { return skipOperands(OpJump); }
int32_t commandRegisterSound(ObjectTable&) { return skipOperands(OpRegisterSound); }
int32_t commandBackBackground(ObjectTable&) { return skipOperands(OpBackBackground); }
int32_t commandFrontBackground(ObjectTable&) { return skipOperands(OpFrontBackground); }
int32_t commandBattleMode(ObjectTable&) { return skipOperands(OpBattleMode); }
int32_t commandScreenX(ObjectTable&) { return skipOperands(OpScreenX); }
int32_t commandScreenY(ObjectTable&) { return skipOperands(OpScreenY); }

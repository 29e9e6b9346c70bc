// The script commands that act on the stage: objects, the camera, sounds, backgrounds and
// world settings.  Each has the interpreter's handler signature (see interpreter.h): `pc`
// stands just past the opcode, the handler reads its operands with the decoding helpers and
// returns kPassContinues or kPassEnds.  Object operands are indices into `table.records`.
#pragma once

#include <cstdint>

#include "script/interpreter.h"

int32_t commandMoveX(ObjectTable& table);   //  5 가로이동(   object, target x, step
int32_t commandMoveY(ObjectTable& table);   //  6 세로이동(   object, target y, step
int32_t commandAction(ObjectTable& table);  //  7 동작(       object, action, flag
int32_t commandStop(ObjectTable& table);    //  8 멈춤(       object
int32_t commandFollow(ObjectTable& table);  // 10 따라가기(   object, offset x, offset y (999)
int32_t commandCamera(ObjectTable& table);  // 11 카메라(     x, y (999)
int32_t commandObject(
    ObjectTable& table);  // 12 오브젝트(   object, kind, set, x, y, action, step, facing (999)
int32_t commandScrollX(ObjectTable& table);    // 13 가로스크롤( target, step, wait
int32_t commandScrollY(ObjectTable& table);    // 14 세로스크롤( target, step, wait
int32_t commandTurn(ObjectTable& table);       // 15 바꾸기(     object, flag
int32_t commandShow(ObjectTable& table);       // 16 보이기(     object
int32_t commandHide(ObjectTable& table);       // 17 숨기기(     object
int32_t commandCreate(ObjectTable& table);     // 18 생성(       kind, x, y, set, action, facing
int32_t commandCollision(ObjectTable& table);  // 19 충돌(       variable, variable, object
int32_t commandReadX(ObjectTable& table);      // 28 가로좌표(   variable, object
int32_t commandReadY(ObjectTable& table);      // 29 세로좌표(   variable, object
int32_t commandIllumination(ObjectTable& table);  // 30 조명도(     level (ends the pass)
int32_t commandSound(ObjectTable& table);         // 33 소리(       slot, sound word
int32_t commandPlayer(ObjectTable& table);        // 35 플레이어(   object
int32_t commandTerrain(ObjectTable& table);       // 36 지형(       layer
int32_t commandScrollArea(ObjectTable& table);    // 37 스크롤영역( left, top, right, bottom
int32_t commandPatrol(ObjectTable& table);        // 38 자동이동(   object, unused, step
int32_t commandReadInfo(ObjectTable& table);      // 39 정보읽기(   variable, object, field word
int32_t commandGravity(ObjectTable& table);       // 40 중력설정(   gravity, jump speed
int32_t commandJump(ObjectTable& table);          // 41 점프(       object
int32_t commandRegisterSound(ObjectTable& table);    // 43 소리등록(   slot, file name, buffers
int32_t commandBackBackground(ObjectTable& table);   // 44 후면배경(   image name | FALSE | TRUE
int32_t commandFrontBackground(ObjectTable& table);  // 45 전면배경(   image name | FALSE
int32_t commandBattleMode(ObjectTable& table);       // 47 배틀모드(   flag
int32_t commandScreenX(ObjectTable& table);          // 52 화면가로좌표( variable
int32_t commandScreenY(ObjectTable& table);          // 53 화면세로좌표( variable

// The script's opcodes, one row each: the name, the value it has in the compiled stream and
// the command that runs it.  The `Opcode` enum (keywords.h) and the interpreter's dispatch
// table are both expanded from these rows, so an opcode cannot be added to one side and
// forgotten on the other.  The values are a format: every project's script compiles to them,
// so a row is never renumbered, and the rows stay in value order from 1 (keywords.h checks).
//
// The file is included once per expansion, with PLOMBIRA_OPCODE(name, value, handler)
// defined by the includer; it undefines the macro again at its end.
#ifndef PLOMBIRA_OPCODE
#error "define PLOMBIRA_OPCODE(name, value, handler) before including script/opcodes.h"
#endif

PLOMBIRA_OPCODE(ManualMode, 1, commandManualMode)             // 수동모드
PLOMBIRA_OPCODE(AutoMode, 2, commandAutoMode)                 // 자동모드
PLOMBIRA_OPCODE(Speak, 3, commandSpeak)                       // 말하기(
PLOMBIRA_OPCODE(Delay, 4, commandDelay)                       // 지연(
PLOMBIRA_OPCODE(MoveX, 5, commandMoveX)                       // 가로이동(
PLOMBIRA_OPCODE(MoveY, 6, commandMoveY)                       // 세로이동(
PLOMBIRA_OPCODE(Action, 7, commandAction)                     // 동작(
PLOMBIRA_OPCODE(Stop, 8, commandStop)                         // 멈춤(
PLOMBIRA_OPCODE(FrameRate, 9, commandFrameRate)               // 초당프레임(
PLOMBIRA_OPCODE(Follow, 10, commandFollow)                    // 따라가기(
PLOMBIRA_OPCODE(Camera, 11, commandCamera)                    // 카메라(
PLOMBIRA_OPCODE(Object, 12, commandObject)                    // 오브젝트(
PLOMBIRA_OPCODE(ScrollX, 13, commandScrollX)                  // 가로스크롤(
PLOMBIRA_OPCODE(ScrollY, 14, commandScrollY)                  // 세로스크롤(
PLOMBIRA_OPCODE(Turn, 15, commandTurn)                        // 바꾸기(
PLOMBIRA_OPCODE(Show, 16, commandShow)                        // 보이기(
PLOMBIRA_OPCODE(Hide, 17, commandHide)                        // 숨기기(
PLOMBIRA_OPCODE(Create, 18, commandCreate)                    // 생성(
PLOMBIRA_OPCODE(Collision, 19, commandCollision)              // 충돌(
PLOMBIRA_OPCODE(Compare, 20, commandCompare)                  // 비교하기(
PLOMBIRA_OPCODE(CompareEnd, 21, commandCompareEnd)            // 비교끝
PLOMBIRA_OPCODE(Menu, 22, commandMenu)                        // 메뉴(
PLOMBIRA_OPCODE(Select, 23, commandSelect)                    // 선택(
PLOMBIRA_OPCODE(Goto, 24, commandGoto)                        // 가기
PLOMBIRA_OPCODE(Add, 25, commandAdd)                          // 덧셈(
PLOMBIRA_OPCODE(Subtract, 26, commandSubtract)                // 뺄셈(
PLOMBIRA_OPCODE(Assign, 27, commandAssign)                    // 대입(
PLOMBIRA_OPCODE(ReadX, 28, commandReadX)                      // 가로좌표(
PLOMBIRA_OPCODE(ReadY, 29, commandReadY)                      // 세로좌표(
PLOMBIRA_OPCODE(Illumination, 30, commandIllumination)        // 조명도(
PLOMBIRA_OPCODE(CallProject, 31, commandCallProject)          // 프로젝트(
PLOMBIRA_OPCODE(LoadProject, 32, commandLoadProject)          // 불러오기(
PLOMBIRA_OPCODE(Sound, 33, commandSound)                      // 소리(
PLOMBIRA_OPCODE(Repeat, 34, commandRepeat)                    // 반복
PLOMBIRA_OPCODE(Player, 35, commandPlayer)                    // 플레이어(
PLOMBIRA_OPCODE(Terrain, 36, commandTerrain)                  // 지형(
PLOMBIRA_OPCODE(ScrollArea, 37, commandScrollArea)            // 스크롤영역(
PLOMBIRA_OPCODE(Patrol, 38, commandPatrol)                    // 자동이동(
PLOMBIRA_OPCODE(ReadInfo, 39, commandReadInfo)                // 정보읽기(
PLOMBIRA_OPCODE(Gravity, 40, commandGravity)                  // 중력설정(
PLOMBIRA_OPCODE(Jump, 41, commandJump)                        // 점프(
PLOMBIRA_OPCODE(Random, 42, commandRandom)                    // 아무개(
PLOMBIRA_OPCODE(RegisterSound, 43, commandRegisterSound)      // 소리등록(
PLOMBIRA_OPCODE(BackBackground, 44, commandBackBackground)    // 후면배경(
PLOMBIRA_OPCODE(FrontBackground, 45, commandFrontBackground)  // 전면배경(
PLOMBIRA_OPCODE(KeyCheck, 46, commandKeyCheck)                // 키검사(
PLOMBIRA_OPCODE(BattleMode, 47, commandBattleMode)            // 배틀모드(
PLOMBIRA_OPCODE(Face, 48, commandFace)                        // 얼굴(
PLOMBIRA_OPCODE(KillCount, 49, commandKillCount)              // 죽인개수(
PLOMBIRA_OPCODE(End, 50, commandEnd)                          // 종료
PLOMBIRA_OPCODE(Exit, 51, commandExit)                        // 나가기
PLOMBIRA_OPCODE(ScreenX, 52, commandScreenX)                  // 화면가로좌표(
PLOMBIRA_OPCODE(ScreenY, 53, commandScreenY)                  // 화면세로좌표(
PLOMBIRA_OPCODE(WriteGlobal, 54, commandWriteGlobal)          // 전역변수쓰기(
PLOMBIRA_OPCODE(ReadGlobal, 55, commandReadGlobal)            // 전역변수읽기(

#undef PLOMBIRA_OPCODE

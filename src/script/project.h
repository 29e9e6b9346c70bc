// Project files (a stage or a sub-scene: its tile set, map, sprite sets, objects and script)
// and the stack of suspended projects that lets one script call another and come back.
#pragma once

#include <cstdint>

// Replaces the stage's assets, objects and script with those of "DATA//" + fileName and puts
// the interpreter at the first instruction.  1 when the file was read; 0 when it could not be
// opened (the stage is then left with its assets released and nothing loaded) or when the name
// is refused (longer than 19 bytes: nothing at all happens).
int loadProject(const char* fileName);

// Pushes the current project (script text, position, objects, camera, a few settings) so that a
// called project can be loaded in its place.  1 when pushed; 0 when refused (10 projects already
// suspended, more than 806 live records, or a name too long for the entry): the caller must then
// NOT load the called project, and the script goes on after its call command.
int suspendProject();

// Reloads the most recently suspended project from its file and puts its pushed state back.
// 1 when done; 0 when nothing is suspended.
int resumeProject();

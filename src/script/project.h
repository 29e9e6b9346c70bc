// Project files (a stage or a sub-scene: its tile set, map, sprite sets, objects and script)
// and the stack of suspended projects that lets one script call another and come back.
#pragma once

// Declarations only until the project loader lands; the state block `ProjectStack` and its
// entries are declared here by their owner.
void loadProject(const char* fileName);
void suspendProject();
void resumeProject();

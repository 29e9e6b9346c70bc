// Temporary bodies so the engine links before the project loader lands.  The project
// module replaces this file.
#include "script/project.h"

void loadProject(const char*) {}
void suspendProject() {}
void resumeProject() {}

// Temporary bodies so the engine links before the project loader lands.  The project
// module replaces this file.
#include "script/project.h"

int loadProject(const char*) { return 0; }
int suspendProject() { return 0; }
int resumeProject() { return 0; }

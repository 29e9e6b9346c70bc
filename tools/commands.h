// plombira-tool command groups.  Each group lives in its own file and takes the arguments
// after its name (argv[0] is the group name).  They return the process exit code.
#pragma once

int runScriptCommand(int argc, char** argv);   // script compile | check
int runImageCommand(int argc, char** argv);    // image decode | info
int runSpriteCommand(int argc, char** argv);   // sprite info
int runTilesetCommand(int argc, char** argv);  // tileset info
int runMapCommand(int argc, char** argv);      // map info
int runProjectCommand(int argc, char** argv);  // project info
int runWavCommand(int argc, char** argv);      // wav info
int runMusicCommand(int argc, char** argv);    // music render | loudness
int runBuildCommand(int argc, char** argv);    // build CONTENT_DIR OUT_DIR
int runReplayCommand(int argc, char** argv);   // replay info

// Every state block of the engine back to its program-start value in one call, as a fresh
// process has them.  The game never needs it (each block starts at its defaults); the tests
// and the fuzz targets, which run the engine many times in one process, do.
#pragma once

// Resets the blocks of every layer, from the top down: the driver and the screens; the project
// stack, the script and its keys and clock; the objects, camera, player, terrain, gravity,
// weather and run counters; the view and the backdrop; the asset tables; the sound banks and
// the music; the random generator.  The devices are left as they are: the window and the
// platform's options, the display's surfaces and the audio device.
void resetEngineState();

// Shared between the SDL backend's files.
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Virtual-key code of a keyboard key, 0 for keys the game never sees (the left Windows key).
int virtualKeyOf(SDL_Scancode scancode);
// Records a key going down or up; returns the virtual-key code (0: none).
int noteKeyboardKey(const SDL_KeyboardEvent& key);
// Handles controller plug, unplug and button events; false for any other event.
bool handleControllerEvent(const SDL_Event& event);
// Forgets every key and the pad's buttons (the window is going away).
void releaseKeys();
void closeControllers();

}  // namespace platform::sdl

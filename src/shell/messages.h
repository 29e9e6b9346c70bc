// The window's messages: taking one from the queue, the end of the program, and the
// destruction of the window that drains the queue on the way out.
#pragma once

// Ends the program at once with `code`; every loop returns as soon as it sees it.
void endProgram(int code);
// Handles one waiting window message (peek then get, translate, dispatch).  Returns 1 when a
// message was taken; ends the program when it was the quit message.
int pumpOneMessage();
// Destroys the window; its release and quit messages are handled before this returns.
void destroyMainWindow();

// The one door to the outside world: everything the game needs from the machine (window,
// messages, keys, clocks, display, audio device, message box, files) goes through these
// calls, and nothing outside src/platform/ names SDL, FluidSynth or the OS directly.  The
// backends implement them: sdl/ (a real window, keyboard, gamepad and audio device),
// headless/ (no window or device, a deterministic virtual clock and keys scripted from a
// file), and in the browser build web/ (in place of sdl/: a canvas, the page's keys and pads,
// Web Audio), chosen once by `configure`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// ---- start-up -------------------------------------------------------------------------------

struct Options {
    bool headless = false;
    bool fullscreen = true;      // borderless fullscreen on the desktop; --windowed clears it
    int scale = 2;               // window scale with --windowed
    std::string inputFile;       // headless: scripted key events, "MS KEY down|up" per line
    std::string dataRoot = ".";  // every game path resolves below it
    std::string configDir;       // empty: $XDG_CONFIG_HOME/vemto, else ~/.config/vemto
    std::string soundfont;       // --soundfont; empty: SDL_SOUNDFONTS, then the system's
    bool verbose = false;        // log each missing or rejected file once
    int pixelFormat = 565;       // --pixel-format: the display's 16-bit layout, 565 or 555
    // --renderer: how a window shows frames.  Auto takes the GPU when there is one and our own
    // scaler into the window's surface when drawing would fall to a software rasteriser.
    enum class Renderer { Auto, Gpu, Software } renderer = Renderer::Auto;
    std::string frameLog;  // --frame-log: one line per present, its time in microseconds
};

// Chooses the backend and remembers the options.  Creates no window yet.
void configure(const Options& options);
const Options& options();
bool isHeadless();

// ---- window and messages --------------------------------------------------------------------

// The messages the window procedure receives (see shell/window.h).
enum MessageType : int {
    MessageNone = 0,
    MessageDestroy,     // the window is going away: release everything, then postQuit(0)
    MessageSetFocus,    // the window got the keyboard focus back
    MessageSysKeyDown,  // Alt itself, or any key while Alt is down; `param` is the key code as
                        // the keyboard gives it (VkMenu, VkControl, ...): replacing Alt and
                        // Ctrl by X and Z is the window procedure's business
    MessageMusicEnded,  // the music sequencer finished; `param` is the notification code
    MessageQuit,        // posted by postQuit; `param` is the exit code
    MessageKeyDown,     // any other key went down; `param` is the virtual-key code
    MessageKillFocus,   // the window lost the keyboard focus (a stage pauses)
};

// Notification code of a piece of music that played to its end.
constexpr int kMusicNotifySuccessful = 1;

struct Message {
    int type = MessageNone;
    int param = 0;
};

// Creates the main window (or, headless, nothing visible), shows it and hides the cursor.
// 0 on failure, after one line on stderr saying why and pointing to --headless.  Headless, a
// bad --input file is reported as `file:line: message` and the process exits with code 2.
int createWindow(const char* title, int width, int height);
void destroyWindow();  // closes the window and posts MessageDestroy through the queue
bool windowExists();
void toggleFullscreen();  // also bound to F11 inside the platform layer
void hideWindow();
// Gives the window the keyboard focus and brings it back from being minimised.
void restoreWindow();

// Peek without removing: 1 when a message is waiting.  Pumps the OS event queue first.
int peekMessage();
// Blocking get: waits for a message and removes it; 0 when it is the quit message.  Headless
// there is nobody to wait for: an empty queue gives a MessageNone at once.
int getMessage(Message& out);
// Safe from any thread (the audio module posts MessageMusicEnded from its own).
void postMessage(const Message& message);
void postQuit(int code);
// Drops every waiting message (tests, and a fresh start after the window is gone).
void clearMessages();

// ---- keys -----------------------------------------------------------------------------------

// Virtual-key codes the game reads.
enum VirtualKey : int {
    VkReturn = 0x0D,
    VkTab = 0x09,
    VkShift = 0x10,
    VkControl = 0x11,
    VkMenu = 0x12,  // Alt
    VkEscape = 0x1B,
    VkSpace = 0x20,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkLWin = 0x5B,
    VkP = 0x50,
    VkX = 0x58,
    VkZ = 0x5A,
    VkPause = 0x13,  // the pad's Guide, or its Start held for half a second
    VkF1 = 0x70,
};

// Asynchronous key state: bit 15 set while the key is down now; bit 0 set when the key was
// pressed since the previous query of that key.  Keyboard and gamepad both feed it (d-pad =
// arrows, A = Ctrl, X = Alt, Y = Space, Start = Enter, Back = ESC).  The left Windows key never
// reaches the game: it always reads as up.
int16_t asyncKeyState(int virtualKey);
// Headless: scripted key events not applied yet (unattended screens stop waiting at 0).
// With a real keyboard there is no script: always 0.
int scriptedKeyEventsLeft();

// ---- bindings ------------------------------------------------------------------------------

// The game actions a player can move to other keys and buttons, in the options file's order.
enum Action : int {
    ActionLeft = 0,
    ActionRight,
    ActionUp,
    ActionDown,
    ActionJump,
    ActionAttack,
    ActionSpecial,
    ActionConfirm,
    ActionLeave,
    ActionCount,
};
// The name of an action in the options file ("left", "jump", ...) and the key the game reads
// for it (VkLeft, VkControl, ...).
const char* actionName(int action);
int actionKey(int action);

// Pad buttons, numbered as SDL's game controller numbers them.
enum PadButton : int {
    PadA = 0,
    PadB,
    PadX,
    PadY,
    PadBack,
    PadGuide,
    PadStart,
    PadLeftStick,
    PadRightStick,
    PadLeftShoulder,
    PadRightShoulder,
    PadDpadUp,
    PadDpadDown,
    PadDpadLeft,
    PadDpadRight,
    PadButtonCount,
};

// Key names as the options file and the headless input script write them: UP, CONTROL, A..Z,
// 0..9, F2..F10 and a few more.  -1 for a name that is none of them; "" for a code without one.
int keyByName(const std::string& name);
const char* keyName(int virtualKey);
int padButtonByName(const std::string& name);
const char* padButtonName(int button);

// Moves each action to a keyboard key and a pad button (-1: leave it where it is by default).
// Every other key keeps its own meaning; a key that lost its action to another one is dead.
void setBindings(const int keys[ActionCount], const int buttons[ActionCount]);
// Back to the keys and buttons the game starts with.
void resetBindings();
// For the backends: the key the game sees for a key pressed on the keyboard or the script
// (0: none), and for a pad button.
int routeKey(int physicalKey);
int padButtonKey(int button);
// The key and the button each action is on now.
int boundKey(int action);
int boundButton(int action);

// ---- clocks ---------------------------------------------------------------------------------

uint64_t performanceCounter();  // counts microseconds (headless: virtual)
// Milliseconds of the same clock, wrapping after 2^32 (callers subtract them unsigned).  The
// stage loop times its frames with timeGetTime; busy waits and the script's delay use
// tickCount.
uint32_t timeGetTime();
uint32_t tickCount();
// Lets a waiting loop give the time away: sleeps for all but the last moment and returns at
// once inside it, so the caller spins only for what a sleep would likely overshoot (learnt at
// run time, at most 1 ms; see sleep_overshoot.h).  Headless: advances the virtual clock by
// `remainingMicroseconds` at once.
void relax(uint64_t remainingMicroseconds);

// ---- display --------------------------------------------------------------------------------

// The 16-bit layout of the display's surfaces: 5-6-5 unless the options ask for 5-5-5.
bool displayIs565();

// Shows a 640 x 480 (or any size) 16-bit frame scaled to the window, aspect kept.  `is565`
// selects 5-6-5 or 5-5-5 pixels; `pitch` is in bytes.  `vsync` waits for the display
// (headless: moves the virtual clock on to the next 1/60 s boundary after the previous
// vsync present, when it is not there yet).  The frame is what `saveLastFrame` and F12 save:
// the caller leaves its pixels as they are until the next present, or calls
// `keepPresentedFrame` before it changes or frees them.
void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565, bool vsync);
// Takes a copy of the last presented frame, so it outlives the presenter's pixels.
void keepPresentedFrame();
// Writes a 16-bit frame as an 8-bit RGB PNG, widening channels by bit replication.
bool writePng(const std::string& path, const uint16_t* pixels, int width, int height, int pitch,
              bool is565);
// Writes the last presented frame as a PNG; false when nothing was presented yet or the file
// cannot be written.
bool saveLastFrame(const std::string& path);

// ---- audio ----------------------------------------------------------------------------------

// Fills `frames` stereo frames of signed 16-bit samples at the device rate.  Runs on the audio
// thread; it is the only code that does.
using AudioCallback = void (*)(int16_t* out, int frames, void* user);
struct AudioFormat {
    int sampleRate = 44100;
    int channels = 2;
};
// 1 when a device was opened (and `got` filled), 0 when there is none (headless: always 0).
int openAudioDevice(AudioCallback callback, void* user, AudioFormat& got);
void closeAudioDevice();
void lockAudio();
void unlockAudio();

// ---- message box ----------------------------------------------------------------------------

// Text and caption are code page 949 bytes; shown as UTF-8 (headless: on stderr).
void messageBox(const char* textCp949, const char* captionCp949);

// ---- files ----------------------------------------------------------------------------------

// Turns a game path such as "DATA//STAGE02.PRJ", "SOUND\JMP.WSW" or "music\MUSIC01.MSD" into
// a path below the data root, matching each component without regard to case.  Absolute paths
// and ".." components are refused (empty result).  A file that does not exist resolves to the
// case-preserved path below the root so callers can still report it.
std::string resolveGamePath(const std::string& gamePath);
std::string resolveGamePathBelow(const std::string& root, const std::string& gamePath);
// Why a file was or was not read; describe() gives the words for a log line.
enum class FileRead { ok, missing, denied, notRegular, tooLarge, outsideRoot, failed };
const char* describe(FileRead result);
// Reads a regular file of at most `limit` bytes (FIFOs, devices and folders are refused, never
// waited on).  A larger file is refused, or with `cutAtLimit` read as its first `limit` bytes.
FileRead readRegularFile(const std::string& path, size_t limit, std::string& contents,
                         bool cutAtLimit = false);
// The same for a file already opened by openRegularFile (which adds O_NONBLOCK to `flags`).
int openRegularFile(const std::string& path, int flags, FileRead& result);
FileRead readOpenFile(int fd, size_t limit, bool cutAtLimit, std::string& contents);
// A resolved game path opened for reading; nullptr when refused, missing, not a regular file
// or reached through a link that leaves the data root.  Logs once with --verbose.
FILE* openGameFile(const std::string& gamePath);
// Reads a whole game file of at most `limit` bytes (the largest its format can be); false when
// it cannot be opened as openGameFile would, or is larger.
bool readGameFile(const std::string& gamePath, std::string& contents, size_t limit);
// The user config directory (created when missing).
std::string configDirectory();
// Replaces `path` with `bytes` so that it never holds a part of them: they go to a temporary
// file beside it, which is renamed over it only when every write, the flush and the close
// succeeded.  On failure (a full disk, no room for the temporary file) the old file is left as
// it was and the temporary file is removed.  A link is followed, so its target is replaced; a
// path that names something other than a plain file (a pipe, a device) is written in place.
bool writeFileReplacing(const std::string& path, const std::string& bytes);

// ---- logging --------------------------------------------------------------------------------

// One line on stderr with --verbose, at most once per distinct text.
void logVerboseOnce(const std::string& line);
// One line on stderr always, at most once per distinct text (no device, no soundfont, ...).
void logOnce(const std::string& line);

}  // namespace platform

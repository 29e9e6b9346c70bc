// The SDL window: creation, the OS event queue turned into the game's messages, and the
// presentation of 16-bit frames scaled to the window.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/sdl_internal.h"
#include "platform/software_present.h"
#include "platform/viewport.h"

namespace platform::sdl {

namespace {

void reportNoDisplay(const char* what) {
    std::fprintf(stderr,
                 "plombira: cannot open a display (%s: %s); run with --headless to play without "
                 "a window\n",
                 what, SDL_GetError());
}

bool isFullscreen() {
    SDL_Window* window = sdlState.display.window;
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void saveScreenshot() {
    std::string dir = configDirectory();
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/plombira-%04d.png", n);
        std::string path = dir + name;
        if (FILE* existing = std::fopen(path.c_str(), "rb")) {
            std::fclose(existing);
            continue;
        }
        if (saveLastFrame(path)) {
            std::fprintf(stderr, "plombira: screenshot %s\n", path.c_str());
        } else {
            logOnce("cannot write a screenshot to " + path);
        }
        return;
    }
    logOnce("no free screenshot name left in " + dir);
}

void handleKey(const SDL_KeyboardEvent& key) {
    // F11 and F12 belong to the platform layer; the game never sees them.
    if (key.keysym.scancode == SDL_SCANCODE_F11 || key.keysym.scancode == SDL_SCANCODE_F12) {
        if (key.state == SDL_PRESSED && !key.repeat) {
            if (key.keysym.scancode == SDL_SCANCODE_F11) {
                toggleFullscreen();
            } else {
                saveScreenshot();
            }
        }
        return;
    }
    int virtualKey = noteKeyboardKey(key);
    if (virtualKey == 0 || key.state != SDL_PRESSED || key.repeat) return;
    // Alt itself, and any key pressed while Alt is down, arrive as system keys, which the
    // window procedure treats apart from the others.
    bool alt = virtualKey == VkMenu || (key.keysym.mod & KMOD_ALT) != 0;
    postMessage(Message{alt ? MessageSysKeyDown : MessageKeyDown, virtualKey});
}

void handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            destroyWindow();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                destroyWindow();
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                // Back from another window: restored and in front before the game hears of it.
                restoreWindow();
                postMessage(Message{MessageSetFocus, 0});
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                // Uncovered parts of the window need the bars again, not only the frame.
                sdlState.display.surface = nullptr;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys released while another window has the focus never arrive here.
                releaseKeys();
                postMessage(Message{MessageKillFocus, 0});
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handleKey(event.key);
            break;
        default:
            handleControllerEvent(event);
            break;
    }
}

bool ensureTexture(int width, int height, bool is565) {
    DisplayState& display = sdlState.display;
    if (display.texture && display.textureWidth == width && display.textureHeight == height &&
        display.texture565 == is565) {
        return true;
    }
    if (display.texture) SDL_DestroyTexture(display.texture);
    // The frame's own layout: uploading needs no conversion per pixel.
    display.texture =
        SDL_CreateTexture(display.renderer, is565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555,
                          SDL_TEXTUREACCESS_STREAMING, width, height);
    display.textureWidth = width;
    display.textureHeight = height;
    display.texture565 = is565;
    return display.texture != nullptr;
}

// Whether the machine has a GPU the window system could draw with.  Without one every OpenGL
// driver is a software rasteriser, and even asking for it loads tens of megabytes.
bool hasGpuDevice() {
    if (access("/dev/nvidiactl", F_OK) == 0) return true;
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (dirent* entry = readdir(dri)) {
        if (!std::strncmp(entry->d_name, "card", 4) || !std::strncmp(entry->d_name, "renderD", 7))
            found = true;
    }
    closedir(dri);
    return found;
}

RendererFacts describeRenderer(SDL_Renderer* renderer) {
    RendererFacts facts;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return facts;
    facts.softwareFlag = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    facts.name = info.name ? info.name : "";
    if (facts.name.rfind("opengl", 0) == 0) {
        // The renderer's context is current: its driver can say who draws.
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned kGlRenderer = 0x1F01;
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
        if (text) facts.glRenderer = reinterpret_cast<const char*>(text);
    }
    return facts;
}

// Shows a frame through the window's surface: converted and scaled by our table, black bars
// drawn only when the surface is new (first frame, resize, fullscreen).
void presentThroughSurface(const uint16_t* pixels, int width, int height, int pitch, bool is565) {
    DisplayState& display = sdlState.display;
    SDL_Surface* surface = SDL_GetWindowSurface(display.window);
    if (!surface) return;
    ViewportRect fit = fitFrame(surface->w, surface->h, width, height);
    SDL_Rect dest{fit.x, fit.y, fit.width, fit.height};
    const bool fresh = surface != display.surface || surface->w != display.surfaceWidth ||
                       surface->h != display.surfaceHeight;
    if (fresh) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        display.surface = surface;
        display.surfaceWidth = surface->w;
        display.surfaceHeight = surface->h;
    }
    if (surface->format->BytesPerPixel == 4) {
        const SDL_PixelFormat* f = surface->format;
        if (display.tableFormat == 0 || display.tableFormat != f->format ||
            display.table565 != is565) {
            buildPixelTable(display.pixelTable, is565, f->Rmask, f->Gmask, f->Bmask, f->Amask);
            display.tableFormat = f->format;
            display.table565 = is565;
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        scaleFrame(pixels, width, height, pitch, display.pixelTable,
                   static_cast<uint32_t*>(surface->pixels), surface->pitch, fit);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        // A display of another depth: rare enough for SDL's own scaled blit.
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint16_t*>(pixels), width, height, 16, pitch,
            is565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555);
        if (!frame) return;
        SDL_BlitScaled(frame, nullptr, surface, &dest);
        SDL_FreeSurface(frame);
    }
    if (fresh) {
        SDL_UpdateWindowSurface(display.window);
    } else {
        SDL_UpdateWindowSurfaceRects(display.window, &dest, 1);
    }
}

// The whole desktop of the first display.  A fullscreen window starts out that large: with
// no window manager to honour the fullscreen request (a bare X server, a kiosk) it would
// otherwise keep its windowed size while SDL draws for the whole screen.
void desktopRect(int& x, int& y, int& w, int& h) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        x = bounds.x;
        y = bounds.y;
        w = bounds.w;
        h = bounds.h;
    }
}

// Loops that present by flip run at the display's rate.  Where the renderer cannot wait for
// the display (a software renderer, a driver that ignores the request), a present that
// returns far too early is held back to the refresh period, so those loops do not race.
void paceLikeVsync() {
    int refresh = 60;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(sdlState.display.window, &mode) == 0 && mode.refresh_rate > 0) {
        refresh = mode.refresh_rate;
    }
    sdlState.refreshGrid.hold(1000000u / static_cast<uint64_t>(refresh), performanceCounter, relax);
}

// Flushed line by line: a benchmark that stops the game with a signal still reads every present.
void noteFrameShown() {
    if (!sdlState.frameLog) return;
    std::fprintf(sdlState.frameLog, "%llu\n",
                 static_cast<unsigned long long>(performanceCounter()));
    std::fflush(sdlState.frameLog);
}

}  // namespace

namespace {

// SDL's video (and, when it can, the pads) on a display a player can see; false after saying
// why not.
bool startVideo() {
    // The class the desktop files the window under (task bars, window rules), where it lets
    // us name it.
    setenv("SDL_VIDEO_X11_WMCLASS", "PLOMBIRA", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "PLOMBIRA", 0);
    // Losing the focus (the Windows key opening a desktop menu, say) must not minimise a
    // fullscreen game.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
    // SDL would serve the window's surface through an OpenGL texture of its own; the surface
    // is there for the machines where OpenGL is the slow way.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // With no desktop to talk to, SDL would fall back to drawing nowhere (and the probing
    // spills library noise on stderr); a player would stare at nothing.  That counts as no
    // display unless a driver was asked for by name.
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (!(wanted && *wanted) && !(x11 && *x11) && !(wayland && *wayland)) {
        SDL_SetError("DISPLAY and WAYLAND_DISPLAY are unset");
        reportNoDisplay("no desktop");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reportNoDisplay("video");
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (!SDL_strcasecmp(driver, "offscreen") || !SDL_strcasecmp(driver, "dummy")) &&
        !(wanted && !SDL_strcasecmp(wanted, driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no X11 or Wayland display could be reached");
        reportNoDisplay("video");
        return false;
    }
    // A pad is welcome but not needed.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) loadControllerMappings();
    return true;
}

// The way frames reach the window, chosen by cost (see choosePresentPath); false after
// closing the window again when no way is left.
bool openPresenter(DisplayState& display, const Options& opts) {
    PresentChoice choice = choosePresentPath(opts.renderer, hasGpuDevice(), nullptr);
    if (choice.path != PresentPath::Software) {
        display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!display.renderer)
            display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_SOFTWARE);
        if (!display.renderer) {
            reportNoDisplay("renderer");
            SDL_DestroyWindow(display.window);
            display.window = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        if (choice.path == PresentPath::Probe) {
            RendererFacts facts = describeRenderer(display.renderer);
            choice = choosePresentPath(opts.renderer, true, &facts);
            if (choice.path == PresentPath::Software) {
                SDL_DestroyRenderer(display.renderer);
                display.renderer = nullptr;
            }
        }
    }
    display.softwarePresent = choice.path == PresentPath::Software;
    logVerboseOnce(std::string("renderer: ") + (display.softwarePresent ? "software" : "gpu") +
                   " (" + choice.reason + ")");
    return true;
}

}  // namespace

int createWindow(const char* title, int width, int height) {
    DisplayState& display = sdlState.display;
    if (display.window) return 1;
    display.frameWidth = width;
    display.frameHeight = height;
    if (!startVideo()) return 0;

    const Options& opts = options();
    int scale = opts.scale < 1 ? 1 : opts.scale;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int w = width * scale, h = height * scale;
    if (opts.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        desktopRect(x, y, w, h);
    }
    display.window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (!display.window) {
        reportNoDisplay("window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    if (!openPresenter(display, opts)) return 0;
    display.vsync = true;
    if (!opts.frameLog.empty() && !sdlState.frameLog) {
        sdlState.frameLog = std::fopen(opts.frameLog.c_str(), "w");
        if (!sdlState.frameLog) logOnce("cannot write the frame log " + opts.frameLog);
    }
    SDL_ShowWindow(display.window);
    SDL_RaiseWindow(display.window);
    SDL_ShowCursor(SDL_DISABLE);
    if (display.softwarePresent) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(display.window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(display.window);
        }
    } else {
        SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
        SDL_RenderClear(display.renderer);
        SDL_RenderPresent(display.renderer);
    }
    return 1;
}

void destroyWindow() {
    DisplayState& display = sdlState.display;
    if (!display.window) return;
    // Each SDL object goes before the one it was made from.
    if (display.texture) SDL_DestroyTexture(display.texture);
    if (display.renderer) SDL_DestroyRenderer(display.renderer);
    SDL_DestroyWindow(display.window);
    display = {};
    if (sdlState.frameLog) {
        std::fclose(sdlState.frameLog);
        sdlState.frameLog = nullptr;
    }
    closeControllers();
    releaseKeys();
    postMessage(Message{MessageDestroy, 0});
}

bool windowExists() {
    return sdlState.display.window != nullptr;
}

void toggleFullscreen() {
    DisplayState& display = sdlState.display;
    if (!display.window) return;
    if (isFullscreen()) {
        SDL_SetWindowFullscreen(display.window, 0);
        int scale = options().scale < 1 ? 1 : options().scale;
        SDL_SetWindowSize(display.window, display.frameWidth * scale, display.frameHeight * scale);
        SDL_SetWindowPosition(display.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        int x = 0, y = 0, w = display.frameWidth, h = display.frameHeight;
        desktopRect(x, y, w, h);
        SDL_SetWindowPosition(display.window, x, y);
        SDL_SetWindowSize(display.window, w, h);
        SDL_SetWindowFullscreen(display.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_ShowCursor(SDL_DISABLE);
}

void hideWindow() {
    if (sdlState.display.window) SDL_HideWindow(sdlState.display.window);
}

void restoreWindow() {
    DisplayState& display = sdlState.display;
    if (!display.window) return;
    if (SDL_GetWindowFlags(display.window) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(display.window);
    SDL_RaiseWindow(display.window);
}

void pumpEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
}

bool waitForEvent(int milliseconds) {
    // Without video there is no event queue to wait on, but a message may still come from
    // another thread (the end of a piece of music): wait the time out and look again.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Delay(static_cast<Uint32>(milliseconds));
        return true;
    }
    SDL_WaitEventTimeout(nullptr, milliseconds);
    return true;
}

void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565,
                  bool vsync) {
    DisplayState& display = sdlState.display;
    if (!pixels || width <= 0 || height <= 0) return;
    if (display.softwarePresent && display.window) {
        presentThroughSurface(pixels, width, height, pitch, is565);
        if (vsync) paceLikeVsync();
        noteFrameShown();
        return;
    }
    if (!display.renderer) return;
    if (!ensureTexture(width, height, is565)) return;
    if (vsync != display.vsync) {
        SDL_RenderSetVSync(display.renderer, vsync ? 1 : 0);
        display.vsync = vsync;
    }
    SDL_UpdateTexture(display.texture, nullptr, pixels, pitch);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(display.renderer, &outW, &outH);
    ViewportRect fit = fitFrame(outW, outH, width, height);
    SDL_Rect dest{fit.x, fit.y, fit.width, fit.height};
    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    SDL_RenderClear(display.renderer);
    SDL_RenderCopy(display.renderer, display.texture, nullptr, &dest);
    SDL_RenderPresent(display.renderer);
    if (vsync) paceLikeVsync();
    noteFrameShown();
}

void messageBox(const char* textUtf8, const char* captionUtf8) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, captionUtf8, textUtf8,
                                 sdlState.display.window) != 0) {
        std::fprintf(stderr, "%s: %s\n", captionUtf8, textUtf8);
    }
}

}  // namespace platform::sdl

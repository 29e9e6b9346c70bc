// The SDL backend on SDL's offscreen driver: a real window without a desktop, fed with
// synthetic OS events, so the translation to the game's keys and messages is tested anywhere.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "support/support.h"

namespace {

class SdlBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The software renderer and presenter: no GL driver to load, not even to probe a GPU
        // device.  Mesa's drivers are unloaded again at SDL_Quit with allocations the leak
        // check would report from frames it can no longer name, so no suppression could tell
        // them from a leak of ours.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        platform::Options options;
        options.renderer = platform::Options::Renderer::Software;
        options.fullscreen = false;
        options.scale = 1;
        options.configDir = config.path();
        platform::configure(options);
        platform::clearMessages();
        ASSERT_EQ(platform::createWindow("PLOMBIRA GAME", 640, 480), 1);
        platform::peekMessage();
        platform::clearMessages();
    }
    void TearDown() override {
        platform::destroyWindow();
        platform::clearMessages();
        SDL_Quit();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
        platform::configure(platform::Options{});
    }

    static void key(SDL_Scancode scancode, bool down, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static uint16_t state(int virtualKey) {
        platform::peekMessage();  // the events pushed so far have arrived
        return static_cast<uint16_t>(platform::asyncKeyState(virtualKey));
    }
    static std::vector<platform::Message> drain() {
        std::vector<platform::Message> got;
        while (platform::peekMessage()) {
            platform::Message m;
            platform::getMessage(m);
            got.push_back(m);
        }
        return got;
    }

    testsupport::TempDir config;
};

TEST_F(SdlBackend, KeysSharedByTwoSourcesStayDownWhileEitherIs) {
    key(SDL_SCANCODE_LCTRL, true);
    key(SDL_SCANCODE_RCTRL, true);
    EXPECT_EQ(state(platform::VkControl), 0x8001);
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(state(platform::VkControl), 0x8000);

    // The pad's A is Ctrl too.
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    pad.cbutton.state = SDL_PRESSED;
    SDL_PushEvent(&pad);
    key(SDL_SCANCODE_RCTRL, false);
    EXPECT_EQ(state(platform::VkControl), 0x8001);
    pad.type = SDL_CONTROLLERBUTTONUP;
    pad.cbutton.state = SDL_RELEASED;
    SDL_PushEvent(&pad);
    EXPECT_EQ(state(platform::VkControl), 0);

    // Down and up between two looks: pressed, not down.
    key(SDL_SCANCODE_SPACE, true);
    key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(state(platform::VkSpace), 0x0001);
    EXPECT_EQ(state(platform::VkSpace), 0);
}

TEST_F(SdlBackend, SystemKeysTheLeftWindowsKeyAndTheWindowsOwnKeys) {
    key(SDL_SCANCODE_LGUI, true);
    key(SDL_SCANCODE_UP, true);
    key(SDL_SCANCODE_LALT, true, KMOD_LALT);
    key(SDL_SCANCODE_LCTRL, true, KMOD_LALT);
    EXPECT_EQ(state(platform::VkLWin), 0);
    std::vector<platform::Message> got = drain();
    const platform::Message expected[] = {
        {platform::MessageKeyDown, platform::VkUp},
        {platform::MessageSysKeyDown, platform::VkMenu},
        {platform::MessageSysKeyDown, platform::VkControl},
    };
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, expected[i].type) << i;
        EXPECT_EQ(got[i].param, expected[i].param) << i;
    }

    // F12 saves the last presented frame under the next free number; the game never sees it.
    const uint16_t frame[4] = {0xFFFF, 0, 0, 0xF800};
    platform::presentFrame(frame, 2, 2, 4, true, false);
    key(SDL_SCANCODE_F12, true);
    key(SDL_SCANCODE_F12, false);
    key(SDL_SCANCODE_F12, true);
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(testsupport::fileExists(config.file("plombira-0001.png")));
    EXPECT_TRUE(testsupport::fileExists(config.file("plombira-0002.png")));
    EXPECT_EQ(state(0x7B), 0);  // F12 as a game key
}

TEST_F(SdlBackend, ClosingTheWindowPostsDestroy) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::vector<platform::Message> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, platform::MessageDestroy);
    EXPECT_FALSE(platform::windowExists());
}

}  // namespace

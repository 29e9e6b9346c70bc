// The player's options: "plombira.ini" beside vemto.cfg, one `key = value` per line, written
// with the defaults and a comment for each option the first time the game starts.  It holds
// the controls, the volumes and the window; the best stage stays in vemto.cfg.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct GameOptions {
    int keys[platform::ActionCount];     // keyboard key of each action (a virtual-key code)
    int buttons[platform::ActionCount];  // pad button of each action
    int musicVolume = 100;               // 0..100
    int effectsVolume = 100;             // 0..100
    bool fullscreen = true;
    int scale = 2;  // 1..8, in a window

    GameOptions();
};

// "<config directory>/plombira.ini".
std::string optionsPath();

// The file as the game writes it on first start: every option at its default, commented.
std::string defaultOptionsText();

// Reads `text` over the defaults.  Each line that is not a known option with a good value is
// added to `problems` as "NAME:LINE: reason" and changes nothing.
GameOptions parseOptions(const std::string& name, const std::string& text,
                         std::vector<std::string>& problems);

// Reads the file, writing the defaults first when there is none; each problem is said once
// on stderr.  A file that can be neither read nor written gives the defaults.
GameOptions loadOptionsFile();

// Hands the controls to the platform and the volumes to the mixer.
void applyOptions(const GameOptions& options);

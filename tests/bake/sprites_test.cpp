// The sprite-set builder's action keys: one list of steps can make several actions, each
// with its own text in place of $ in the frame names.
#include "bake/sprites.h"

#include <cstring>
#include <string>
#include <vector>

#include "bake/bake_fixture.h"

namespace {

using SpriteSet = BakeTest;

// The frame of every step in a .ANI file.
std::vector<int32_t> stepFrames(const std::string& ani) {
    int32_t steps;
    std::memcpy(&steps, ani.data(), 4);
    std::vector<int32_t> frames(static_cast<size_t>(steps));
    for (int32_t s = 0; s < steps; ++s) std::memcpy(&frames[size_t(s)], &ani[12 + 12 * s], 4);
    return frames;
}

TEST_F(SpriteSet, SubstitutesReplaceEveryDollarOnce) {
    write("art.pix", "key r #ff0000\ncanvas dot 1 1 r\n");
    // A substitute may hold a $ of its own: it is text, not another place to substitute.
    std::string manifest = write("s.sprite.json", R"({"file": "S.SPR", "kind": 1,
        "frames": {"a$": "art.pix:dot", "ax": "art.pix:dot", "$x": "art.pix:dot",
                   "xx": "art.pix:dot"},
        "substitute": ["$", "x"],
        "actions": {"0 1": ["a$"], "2 3": ["$x"]}})");
    Outputs outputs;
    ASSERT_TRUE(buildSpriteSet(manifest, outputs)) << reports();
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(outputs[1].path, "DATA/S.ANI");
    EXPECT_EQ(stepFrames(outputs[1].bytes), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(reports(), "");
}

}  // namespace

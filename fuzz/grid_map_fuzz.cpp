// Grid maps are text written by stage authors: any text must read to a map within the
// limits, with objects that become records, or stop with a report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bake/maps.h"
#include "bake_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (bakefuzz::namesOutsideFiles(data, size)) return 0;
    static const bool written = [] {
        // A tile set the grid may name, so that keys by tile name are reached too.
        const std::string tiles =
            R"({"file": "T.TIL", "tiles": [{"name": "a"}, {"name": "wall"}, {}, {"name": "a"}]})";
        bakefuzz::writeSource("t.tiles.json", reinterpret_cast<const uint8_t*>(tiles.data()),
                              tiles.size());
        return true;
    }();
    (void)written;
    bakefuzz::beginRun();
    const std::string path = bakefuzz::writeSource("x.grid", data, size);
    MapSource map;
    const bool read = readMapSource(path, map);
    bakefuzz::checkMap(read, map);
    return 0;
}

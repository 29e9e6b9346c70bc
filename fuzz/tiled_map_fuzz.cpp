// Tiled maps come from an editor but may be edited by hand: any bytes must read to a map
// within the limits, with objects that become records, or stop with a report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bake/maps.h"
#include "bake_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bakefuzz::beginRun();
    const std::string path = bakefuzz::writeSource("x.tmj", data, size);
    MapSource map;
    const bool read = readMapSource(path, map);
    bakefuzz::checkMap(read, map);
    return 0;
}

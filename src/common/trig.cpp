#include "common/trig.h"

#include <cmath>

double SinTable[360];
double CosTable[360];

void buildTrigTables() {
    // The degree factor is kept at ten digits on purpose: entry 90 of the cosine is about
    // 1.8e-9, not 0, and the object movement depends on those exact values.
    for (int d = 0; d < 360; ++d) {
        SinTable[d] = std::sin(d * 0.0174532925);
        CosTable[d] = std::cos(d * 0.0174532925);
    }
}

// The sine and cosine tables by whole degree, shared by the object movement and the weather.
#pragma once

// Entry d is sin / cos of d x 0.0174532925 (the 10-digit factor, not full-precision pi/180).
extern double SinTable[360];
extern double CosTable[360];
void buildTrigTables();

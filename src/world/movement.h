// The two steps that close every record's update: the horizontal step against walls, slopes
// and ledges, and gravity with its landings.
#pragma once

#include <cstdint>

// Hundredths of a pixel per pass per pass; 100 at program start, set by the script.
extern int32_t gravity;
void resetGravity();

// Carries out record i's `moveX` against the terrain, then checks the ground under it.
void moveAlongTerrain(int32_t i);
// Moves airborne record i vertically, accelerates it downwards and lands it.
void applyGravity(int32_t i);

#pragma once
#include <cstdint>

#include "engine/core/math.h"
#include "engine/render/image_decode.h"

// The wheel's geometry and its drawn parts. Angles are degrees. The wheel turns counter-clockwise
// as its z angle grows; sector i is painted clockwise from the top, from 30 i to 30 (i + 1), so a
// z angle of 15 + 30 i brings the middle of sector i under the pointer at the top.
namespace lumora::wheel {

inline constexpr int kSectors = 12;
inline constexpr float kSectorDegrees = 360.0f / kSectors;

// The landing angle of sector i: the middle of its 30 degrees.
float SectorAngle(int index);
// z in [0, 360).
double NormalizedZ(double z);
// The sector under the pointer at z: the whole part of z (0 to 360) over the sector width.
int SectorUnderPointer(double z, int sectors = kSectors);
// The sector at a point of the unrotated wheel, counted clockwise from the top; -1 at the centre.
int SectorAtPoint(engine::Vec2 fromCentre, int sectors = kSectors);

engine::Color SectorColor(int index);
// The disc: coloured sectors with separators, a rim and a hub, on transparent; size x size.
engine::DecodedImage RenderDisc(int size, int sectors = kSectors);
// The pointer: a downward triangle with a round head, w x h.
engine::DecodedImage RenderPointer(int width, int height);

}  // namespace lumora::wheel

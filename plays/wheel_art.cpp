/*
 * Does the wheel's angle arithmetic and paints its disc and pointer, pixel by pixel, into RGBA
 * images. Sector 0 starts at the top and the numbers grow clockwise, both in the lookups and in
 * the painting, so the sector worked out for an angle is the one drawn there. Both renderers start
 * from a transparent image and lay colours on through Blend, later calls covering earlier ones.
 */
#include "plays/wheel_art.h"

#include <algorithm>
#include <cmath>

namespace lumora::wheel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Lays c over the pixel with straight (not premultiplied) alpha. x and y must lie inside the
// image, as nothing here checks them.
void Blend(engine::DecodedImage& img, int x, int y, engine::Color c, float coverage) {
  if (coverage <= 0) return;
  uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  const float a = std::clamp(coverage, 0.0f, 1.0f) * (c.a / 255.0f);
  const float under = p[3] / 255.0f;
  // Half-covered white over a transparent pixel gives out = 0.5: dividing by it keeps the colour
  // at 255 and only the alpha drops to 128. Without the division soft edges would turn dark.
  const float out = a + under * (1 - a);
  if (out <= 0) return;
  const uint8_t src[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k)
    p[k] = static_cast<uint8_t>(std::lround((src[k] * a + p[k] * under * (1 - a)) / out));
  p[3] = static_cast<uint8_t>(std::lround(out * 255));
}

engine::DecodedImage Blank(int w, int h) {
  engine::DecodedImage img;
  img.width = std::max(w, 1);
  img.height = std::max(h, 1);
  img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
  return img;
}

// Clockwise from the top, [0, 360).
double ClockwiseAngle(double dx, double dy) {
  // Image y grows downward, hence -dy, and the swapped arguments put zero at the top: (1, 0) gives
  // 90, (0, 1) gives 180, and (-1, 0) gives -90, turned into 270.
  double a = std::atan2(dx, -dy) * 180.0 / kPi;
  return a < 0 ? a + 360.0 : a;
}

}  // namespace

float SectorAngle(int index) { return 15.0f + kSectorDegrees * static_cast<float>(index); }

double NormalizedZ(double z) {
  // fmod keeps the sign, so -30 becomes 330 after the addition. A tiny negative remainder can
  // round up to exactly 360, which the last check turns into 0.
  double r = std::fmod(z, 360.0);
  if (r < 0) r += 360.0;
  return r >= 360.0 ? 0.0 : r;
}

int SectorUnderPointer(double z, int sectors) {
  if (sectors <= 0) return 0;
  // For 12 sectors the width is 30, so z = 75 falls in sector 2. The min keeps the result a valid
  // index when the whole-number width leaves degrees over.
  const int width = 360 / sectors;
  return std::min(static_cast<int>(NormalizedZ(z) / width), sectors - 1);
}

int SectorAtPoint(engine::Vec2 p, int sectors) {
  if (sectors <= 0 || (p.x == 0 && p.y == 0)) return -1;
  return std::min(static_cast<int>(ClockwiseAngle(p.x, p.y) / (360.0 / sectors)), sectors - 1);
}

// Steps of 5 through 8 colours give 0, 5, 2, 7, 4, 1, 6, 3, 0, 5, 2, 7, so sector 11 also differs
// from sector 0 beside it. The second remainder brings a negative index into range: -1 gives 3.
engine::Color SectorColor(int index) {
  static constexpr engine::Color kColors[] = {
      {236, 72, 96, 255},  {255, 167, 38, 255}, {255, 213, 79, 255}, {102, 187, 106, 255},
      {38, 166, 154, 255}, {66, 165, 245, 255}, {92, 107, 192, 255}, {171, 71, 188, 255},
  };
  constexpr int n = static_cast<int>(std::size(kColors));
  // Twelve sectors over eight colours: a shifted walk keeps neighbours apart.
  return kColors[((index * 5) % n + n) % n];
}

engine::DecodedImage RenderDisc(int size, int sectors) {
  engine::DecodedImage img = Blank(size, size);
  // The disc stops a pixel short of the image's side, which leaves room for its soft edge.
  const double c = size / 2.0, outer = size / 2.0 - 1, rim = outer * 0.93, hub = outer * 0.12;
  const engine::Color rimColor{74, 38, 140, 255}, lineColor{255, 255, 255, 220}, hubColor{255, 255, 255, 255};
  const double sectorWidth = 360.0 / std::max(sectors, 1);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::hypot(dx, dy);
      if (d > outer + 1) continue;
      // Coverage falls from 1 to 0 over one pixel and is one half exactly at the outer radius.
      const float edge = static_cast<float>(std::clamp(outer + 0.5 - d, 0.0, 1.0));
      if (d >= rim) {
        Blend(img, x, y, rimColor, edge);
        // Bulbs on the rim.
        const double a = ClockwiseAngle(dx, dy);
        // The angle from the nearest bulb, which repeats every half sector: with 12 sectors the
        // bulbs sit at 7.5, 22.5 and so on, two to a sector.
        const double bulb = std::fmod(a + sectorWidth / 2, sectorWidth / 2) - sectorWidth / 4;
        // The angle becomes a length at the middle of the rim, so that it can be combined with the
        // radial distance into a round bulb.
        const double along = bulb * kPi / 180.0 * (rim + outer) / 2, across = d - (rim + outer) / 2;
        const double r = std::hypot(along, across), br = (outer - rim) * 0.28;
        if (r < br + 1)
          Blend(img, x, y, {255, 236, 150, 255}, static_cast<float>(std::clamp(br + 0.5 - r, 0.0, 1.0)));
        continue;
      }
      const double a = ClockwiseAngle(dx, dy);
      const int s = std::min(static_cast<int>(a / sectorWidth), sectors - 1);
      Blend(img, x, y, SectorColor(s), 1.0f);
      // Separators: distance to the nearest sector edge, measured along the arc.
      const double off = std::fmod(a, sectorWidth);
      // Multiplying by d keeps the line equally wide from hub to rim. At d = 200, 1 degree is
      // about 3.5 pixels, outside the line, and 0.2 degrees about 0.7, fully inside it.
      const double edgeDist = std::min(off, sectorWidth - off) * kPi / 180.0 * d;
      if (edgeDist < 2.0)
        Blend(img, x, y, lineColor, static_cast<float>(std::clamp(2.0 - edgeDist, 0.0, 1.0)));
      // Painted after the sectors and separators, to cover the point where they all meet.
      if (d < hub + 1) Blend(img, x, y, hubColor, static_cast<float>(std::clamp(hub + 0.5 - d, 0.0, 1.0)));
      if (d < hub * 0.55 + 1)
        Blend(img, x, y, rimColor, static_cast<float>(std::clamp(hub * 0.55 + 0.5 - d, 0.0, 1.0)));
    }
  }
  return img;
}

engine::DecodedImage RenderPointer(int width, int height) {
  engine::DecodedImage img = Blank(width, height);
  const double w = img.width, h = img.height, head = w / 2;
  const engine::Color body{255, 255, 255, 255}, outline{74, 38, 140, 255};
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // A round head at the top and a triangle down to the tip at the bottom middle.
      const double dHead = std::hypot(px - w / 2, py - head);
      // t runs from 0 at the head's centre to 1 at the tip while the half-width shrinks to 0: in a
      // 64 x 96 image, y = 64 gives t = 0.5 and a half-width of 16.
      const double t = (py - head) / std::max(h - head, 1.0);
      const double half = head * (1 - t);
      const bool inTriangle = py >= head && py <= h && std::fabs(px - w / 2) <= half;
      const bool inHead = dHead <= head - 0.5;
      if (!inTriangle && !inHead) continue;
      const double inner = inHead ? head - 0.5 - dHead : half - std::fabs(px - w / 2);
      Blend(img, x, y, inner < 4 ? outline : body, 1.0f);
    }
  }
  return img;
}

}  // namespace lumora::wheel

// The state and steps behind the laser-line effects, open to the tests.
//
// The fantasy, the kaleidoscope and the laser kaleidoscope each build one of these structs as
// their locals and run it; the tests build them too, to drive single sweeps and steps and to read
// the trail. Coordinates and counters are 16-bit, as the effects were written for a 16-bit machine.
#pragma once

#include <array>
#include <cstdint>

namespace lumo {

// ---- The mirrored sweeping line of the fantasy and the kaleidoscope ----

// Where the mirror centre lies and how a picture is paced and ended.
enum class LaserLook : uint8_t {
  Fantasy,       // the caption frame's top-left corner, clipped at the frame, ended by any key
  Kaleidoscope,  // the screen centre, cut only at the screen edge, 5 ms a step, Esc quits
};

// A line whose end points glide at fixed speeds for one sweep, drawn at every step with its three
// mirror images about the mirror centre; nothing is ever erased until the next picture.
struct LaserLineEngine {
  explicit LaserLineEngine(LaserLook style) : look(style) {}

  // The whole effect: start, then sweeps until a key is waiting, then the look's end.
  void Run();
  void Start();
  // One pass of the effect's loop: a new picture when the last one has run out of sweeps, a new
  // sweep and its steps until the sweep ends or a key is waiting. The sweep counts either way.
  void Sweep();
  void NewPicture();
  void NewSweep();
  void Step();
  void DrawMirrored() const;
  void End() const;

  LaserLook look;
  int16_t xMax = 0;  // start points lie in 0..xMax x 0..yMax from the mirror centre
  int16_t yMax = 0;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t dX1 = 0, dY1 = 0, dX2 = 0, dY2 = 0;
  uint16_t stepsLeft = 0;
  uint16_t sweepsLeft = 0;
};

// ---- The bouncing line with a trail of the last N positions ----

inline constexpr int16_t kTrailCapacity = 300;

struct TrailSegment {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const TrailSegment&) const = default;
};

// Moves v by d if v + d stays within 1..limit; otherwise v stays and d turns round, so the end
// leaves the edge on the next step. Returns whether it bounced.
bool BounceWithin(int16_t& v, int16_t& d, int16_t limit);

// Whether LaserKaleidoscope accepts a trail length: the trail has room for 1..kTrailCapacity.
constexpr bool TrailLengthFits(int16_t trailLength) {
  return trailLength >= 1 && trailLength <= kTrailCapacity;
}

// The locals of one LaserKaleidoscope call. Construct only with a length that TrailLengthFits.
struct LaserKaleidoscopeState {
  explicit LaserKaleidoscopeState(int16_t length) : trailLength(length) {}

  // Full-screen viewport, mirror extents from the text style in force, the trail at the start
  // point and the first colours.
  void SetUp();
  void NewColours();
  void NewSpeeds();
  void Move();
  // Erases the position trailLength steps back, moves, draws and stores the new position.
  void Step();
  // The segment and its mirror images in x = xm / 2, y = ym / 2 and their crossing.
  void DrawMirrored(const TrailSegment& segment, const std::array<uint16_t, 4>& lineColours) const;

  int16_t trailLength;
  std::array<TrailSegment, kTrailCapacity> trail{};
  int16_t cur = 0;  // index of the entry to erase and overwrite, 0..trailLength-1
  int16_t xm = 0;   // mirror extents: the line's ends stay within 1..xm and 1..ym
  int16_t ym = 0;
  TrailSegment line;
  int16_t dX1 = 0, dY1 = 0, dX2 = 0, dY2 = 0;
  std::array<uint16_t, 4> colours{};
  int16_t colourLife = 0;  // steps left until new colours
  int16_t speedLife = 0;   // steps left until new speeds
};

}  // namespace lumo

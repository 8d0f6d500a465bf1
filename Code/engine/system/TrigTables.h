// Trigonometry tables of the engine: angles run 0..2047 per full turn and every table holds 16.16
// values. Owns `trig_tables`, filled at compile time (so it is ready for any static constructor);
// every rotation, movement and projection of the world, the mouse and the 3D renderers reads it.
#pragma once
#include <cstdint>

struct TrigTables {
  static constexpr int32_t half_turn = 1024;
  static constexpr int32_t quarter_turn = 512;
  static constexpr int32_t full_turn = 2048;
  static constexpr int32_t angle_mask = 2047;
  static constexpr int32_t half_mask = 1023;
  static constexpr int32_t quarter_mask = 511;
  static constexpr int32_t table_size = 520;
  // Entries 512..519 of the tangent and secant tables (a quarter turn and past it).
  static constexpr int32_t beyond_quarter = static_cast<int32_t>(0xEFFFFFFFu);

  int32_t tangent[table_size]{};  // round(tan(i * pi / 1024) * 65536), i < 512
  int32_t cosine[table_size]{};   // round(cos(i * pi / 1024) * 65536), 0 from 512 on
  int32_t secant[table_size]{};   // round(65536 / cos(i * pi / 1024)), i < 512

  // Only `trig_tables` is built (at compile time, in TrigTables.cpp).
  constexpr TrigTables();

  // 16.16 cosine of any angle (only its low 11 bits count).
  constexpr int32_t cos(int32_t angle) const {
    int32_t i = angle & angle_mask;
    if (i > half_turn) i = full_turn - i;
    return i < quarter_turn ? cosine[i] : -cosine[half_turn - i];
  }
  // 16.16 sine: the cosine of the angle a quarter turn earlier.
  constexpr int32_t sin(int32_t angle) const { return cos((angle & angle_mask) - quarter_turn); }

  // Angle 0..2047 of the vector (dx, dy): 0 along +x, 512 along +y.
  int32_t atan2(int32_t dx, int32_t dy) const;
};

extern const TrigTables trig_tables;

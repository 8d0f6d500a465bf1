// Trigonometry tables and the angle of a vector.
#include "engine/system/TrigTables.h"

#include <cstdlib>

namespace {

constexpr double pi = 3.14159265358979323846264338327950288;

// Taylor series, used only for 0 <= x <= pi / 4, where 16 terms are exact to double precision.
// (The tables' exact values lie at least 6e-4 away from a rounding tie, so any faithful
// evaluation gives the same integers.)
constexpr double sin_series(double x) {
  double term = x, sum = x;
  for (int k = 1; k < 16; ++k) {
    term = -term * x * x / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

constexpr double cos_series(double x) {
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 16; ++k) {
    term = -term * x * x / ((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}

// The tables round by adding one half and truncating (every value is non-negative).
constexpr int32_t round_half_up(double v) { return static_cast<int32_t>(v + 0.5); }

}  // namespace

constexpr TrigTables::TrigTables() {
  for (int i = 0; i < quarter_turn; ++i) {
    double c, s;
    if (i <= quarter_turn / 2) {
      double x = i * pi / half_turn;
      c = cos_series(x);
      s = sin_series(x);
    } else {
      double x = (quarter_turn - i) * pi / half_turn;
      c = sin_series(x);
      s = cos_series(x);
    }
    tangent[i] = round_half_up(s / c * 65536.0);
    cosine[i] = round_half_up(c * 65536.0);
    secant[i] = round_half_up(65536.0 / c);
  }
  for (int i = quarter_turn; i < table_size; ++i) {
    tangent[i] = beyond_quarter;
    cosine[i] = 0;
    secant[i] = beyond_quarter;
  }
}

constinit const TrigTables trig_tables;

int32_t TrigTables::atan2(int32_t dx, int32_t dy) const {
  // 64 bits throughout: the most negative input has no 32-bit magnitude, and the slope of a
  // steep vector does not fit 32 bits either.
  int64_t ax = std::llabs(static_cast<int64_t>(dx));
  int64_t ay = std::llabs(static_cast<int64_t>(dy));

  // A vector too steep for the table's resolution counts as vertical.
  if (ax < 65536 && (ay >> 15) >= ax) dx = 0;
  if (dx == 0) return dy > 0 ? quarter_turn : half_turn + quarter_turn;
  if (dy == 0) return dx > 0 ? 0 : half_turn;

  int64_t ratio = (ay << 16) / ax;  // ax > 0 here

  int32_t low = 0, high = quarter_turn;
  for (int step = 0; step < 6; ++step) {
    int32_t mid = (low + high) / 2;
    if (ratio > tangent[mid])
      low = mid;
    else
      high = mid;
  }
  int32_t n = low + 1;
  while (n < high - 1 && ratio >= tangent[n]) ++n;

  if (dx > 0) return dy > 0 ? n : full_turn - n;
  return dy < 0 ? half_turn + n : half_turn - n;
}

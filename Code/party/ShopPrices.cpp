// The shops' four prices with and without the trade skill. Products are taken in 64 bits and the
// results kept within 32 bits; the divisors of the sale and repair bases are at least 1, so a
// house factor of 6 or more (or below -1) still gives a price.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "party/Party.h"

namespace {

int64_t clamp32(double v) {
  if (!(v == v)) return 0;  // NaN from a broken factor
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int64_t>(std::trunc(v));
}

int32_t to_int(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double at_least_one(double divisor) { return divisor < 1.0 || !(divisor == divisor) ? 1.0 : divisor; }

int64_t buy_base(int32_t value, float factor) { return clamp32(double(value) * double(factor)); }
int64_t sell_base(int32_t value, float factor) { return clamp32(double(value) / at_least_one(double(factor) + 2.0)); }
int64_t identify_base(float factor) { return clamp32(double(factor) * 50.0); }
int64_t repair_base(int32_t value, float factor) { return clamp32(double(value) / at_least_one(6.0 - double(factor))); }

// (100 - t) x b / 100, at least b / 3, at least 1.
int32_t with_trade_floor(int64_t base, int trade) {
  int64_t p = (100 - int64_t{trade}) * base / 100;
  p = std::max(p, base / 3);
  return to_int(std::max<int64_t>(p, 1));
}

}  // namespace

int Player::buy_price(int32_t value, float factor) const {
  int64_t b = buy_base(value, factor) * (100 - int64_t{get_trade_value()}) / 100;
  if (b < value) b = value;
  return to_int(std::max<int64_t>(b, 1));
}

int Player::sell_price(int32_t value, float factor) const {
  int64_t s = int64_t{value} * get_trade_value() / 100 + sell_base(value, factor);
  s = std::min<int64_t>(s, value);
  return to_int(std::max<int64_t>(s, 1));
}

int Player::identify_price(float factor) const { return with_trade_floor(identify_base(factor), get_trade_value()); }

int Player::repair_price(int32_t value, float factor) const {
  return with_trade_floor(repair_base(value, factor), get_trade_value());
}

int Player::base_buy_price(int32_t value, float factor) { return to_int(std::max<int64_t>(buy_base(value, factor), 1)); }
int Player::base_sell_price(int32_t value, float factor) { return to_int(std::max<int64_t>(sell_base(value, factor), 1)); }
int Player::base_identify_price(float factor) { return to_int(std::max<int64_t>(identify_base(factor), 1)); }
int Player::base_repair_price(int32_t value, float factor) { return to_int(std::max<int64_t>(repair_base(value, factor), 1)); }

// Texts without "^" come back exactly as the C library's snprintf makes them: a differential test
// over generated formats and arguments (flags, widths and precisions given directly or by "*"
// with negative values, every length modifier, every conversion but %n, values at the limits,
// cp1251 text) for both the unbounded and the bounded entry point.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "orvtext/Sprintfex.h"

namespace {

// Builds random printf formats with matching arguments and demands that snprintf_ex and sprintf_ex
// give the same return value and the same bytes as snprintf. Generator::next() makes a Case: a
// format, the ints read before the typed value, at most one typed value, and the ints after it.
// call_with() turns that run-time Case into a real variadic call in which each argument keeps its
// own C type. The test loop prints it into two equally filled buffers and compares them. A Case
// may point into strings the Generator owns and expires when the next is made.
enum class Kind { None, Int, UInt, Long, ULong, LLong, ULLong, Double, LDouble, Str, WStr, Ptr };

struct Value {
  Kind kind = Kind::None;
  int i = 0;
  unsigned u = 0;
  long l = 0;
  unsigned long ul = 0;
  long long ll = 0;
  unsigned long long ull = 0;
  double d = 0;
  long double ld = 0;
  const char* s = nullptr;
  const wchar_t* ws = nullptr;
  void* p = nullptr;
};

// Two trailing conversions read at most three ints each (width, precision, value), so 6 of these 8
// are the most ever read; the others stay 0.
constexpr size_t AFTER = 8;  // ints always passed after the typed value; unused ones are ignored

struct Case {
  std::string format;
  // Holds 8 entries at most, and call_with has a branch for each size up to that; generating more
  // leading conversions needs more branches there.
  std::vector<int> before;  // ints consumed before the typed value (widths, precisions, int values)
  Value value;
  std::array<int, AFTER> after{};
  size_t after_count = 0;
};

// One seeded engine drives every choice, so a run repeats its cases with the same standard
// library. One pick() more or less shifts all cases after it.
class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  Case next() {
    Case c;
    strings_.clear();
    wstrings_.clear();
    const int ints_before = pick(0, 2), ints_after = pick(0, 2);
    const bool typed = pick(0, 9) != 0;
    // These calls must run in argument order: each appends its spec to the format and its ints to
    // a list, and printf reads its arguments from left to right.
    for (int k = 0; k < ints_before; ++k) int_conversion(c, c.before);
    if (typed) typed_conversion(c);
    std::vector<int> after;
    for (int k = 0; k < ints_after; ++k) int_conversion(c, after);
    literal(c.format);
    for (size_t k = 0; k < after.size(); ++k) c.after[k] = after[k];
    c.after_count = after.size();
    return c;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool one_in(int n) { return pick(1, n) == 1; }
  uint64_t bits() { return rng_(); }

  // Literal text: cp1251 bytes and a few control characters, never "%" or "^"; sometimes "%%".
  void literal(std::string& format) {
    for (int n = pick(0, 6); n > 0; --n) {
      int ch = one_in(8) ? "\t\n\r\x01"[pick(0, 3)] : pick(0x20, 0xFF);
      // A stray "%" would start a conversion that has no argument, and "^" would bring in the
      // directives, where the result may rightly differ from snprintf's.
      if (ch == '%' || ch == '^') ch = 'x';
      format += static_cast<char>(ch);
    }
    if (one_in(6)) format += "%%";
  }

  int small_or_limit_int() {
    switch (pick(0, 7)) {
      case 0: return 0;
      case 1: return INT_MAX;
      case 2: return INT_MIN;
      case 3: return -1;
      case 4: return pick(-300, 300);
      default: return static_cast<int>(bits());
    }
  }

  // A width or precision given with "*": small, negative, sometimes large.
  int star_value() {
    // As a width, 20000 exceeds BUFFER: the bounded print is cut and the unbounded one skipped. A
    // negative width means left-aligned in its absolute value; a negative precision counts as not
    // given.
    if (one_in(500)) return pick(0, 1) ? 20000 : -20000;
    return one_in(3) ? pick(-40, -1) : pick(0, 40);
  }

  void flags(std::string& spec) {
    static const char all[] = "-+ #0'";
    for (int n = pick(0, 3); n > 0; --n) spec += all[pick(0, 5)];
  }

  // Pushes the int of each "*" in the order printf reads them, width before precision; the caller
  // adds the value afterwards. With -7 and 3 pushed for "%*.*d" and then the value 5, the print is
  // "005" left-aligned in 7 columns. A written width of 0 reads as the flag 0.
  void width_and_precision(std::string& spec, std::vector<int>& ints, bool allow_big) {
    switch (pick(0, 3)) {
      case 0: break;
      case 1: spec += std::to_string(pick(0, 30)); break;
      case 2: spec += "*"; ints.push_back(star_value()); break;
      default: spec += std::to_string(allow_big && one_in(50) ? pick(100, 3000) : pick(0, 12)); break;
    }
    switch (pick(0, 4)) {
      case 0: case 1: break;
      case 2: spec += "."; break;
      case 3: spec += "." + std::to_string(allow_big && one_in(50) ? pick(100, 1200) : pick(0, 20)); break;
      default: spec += ".*"; ints.push_back(star_value()); break;
    }
  }

  // A conversion whose arguments are all int: d, i, c, or o, u, x, X with a value >= 0 (an int
  // whose value an unsigned int also holds).
  void int_conversion(Case& c, std::vector<int>& ints) {
    literal(c.format);
    std::string spec = "%";
    flags(spec);
    width_and_precision(spec, ints, true);
    static const char* const lengths[] = {"", "hh", "h"};
    spec += lengths[pick(0, 2)];
    static const char conversions[] = "dicouxX";
    const char conversion = conversions[pick(0, 6)];
    spec += conversion;
    // For o, u, x and X the mask below clears the sign bit: -1 becomes 2147483647 and INT_MIN
    // becomes 0.
    int value = small_or_limit_int();
    if (conversion == 'c') {
      value = pick(0, 255);
      if (value == '^') value = '~';
    }
    else if (conversion != 'd' && conversion != 'i') value &= INT_MAX;
    ints.push_back(value);
    c.format += spec;
  }

  double any_double() {
    static const double specials[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-300, DBL_MIN, DBL_TRUE_MIN, DBL_MAX,
                                      -DBL_MAX, INFINITY, -INFINITY, NAN, -NAN, 123456.789, 9.9999999e15,
                                      0.1, 2.5, 1e21, 1e-5};
    switch (pick(0, 3)) {
      case 0: return specials[pick(0, std::size(specials) - 1)];
      case 1: {
        // Random bits also reach subnormals, infinities and NaNs with unusual payloads, which the
        // ranges below seldom or never give.
        uint64_t b = bits();
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
      }
      case 2: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
      default: return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng_), pick(-1074, 1023));
    }
  }

  // The exponents need a long double with 15 exponent bits, such as the 80-bit x87 type. There
  // LDBL_MAX in %Lf takes 4933 digits, which BUFFER still holds.
  long double any_long_double() {
    static const long double specials[] = {0.0L, -0.0L, 1.0L, LDBL_MIN, LDBL_MAX, -LDBL_MAX, LDBL_TRUE_MIN,
                                           INFINITY, NAN, 0.1L, 1e4000L, 123456789.123456789L};
    if (one_in(3)) return specials[pick(0, std::size(specials) - 1)];
    return std::ldexp(static_cast<long double>(std::uniform_real_distribution<double>(-1, 1)(rng_)),
                      pick(-16440, 16383));
  }

  // cp1251 text without "^": any byte but 0 and "^"; sometimes no string at all.
  const char* any_string() {
    if (one_in(40)) return nullptr;
    std::string s;
    for (int n = one_in(20) ? pick(100, 400) : pick(0, 24); n > 0; --n) {
      int ch = pick(1, 255);
      s += static_cast<char>(ch == '^' ? '~' : ch);
    }
    strings_.push_back(std::move(s));
    return strings_.back().c_str();
  }

  // Wide text: ASCII, rarely a character the "C" locale cannot convert (the print then fails).
  const wchar_t* any_wide_string() {
    std::wstring s;
    for (int n = pick(0, 16); n > 0; --n) {
      wchar_t ch = static_cast<wchar_t>(pick(1, 127));
      if (ch == L'^') ch = L'~';
      s += ch;
    }
    if (one_in(20)) s += L'\x0416';
    wstrings_.push_back(std::move(s));
    return wstrings_.back().c_str();
  }

  // The one conversion that may take any type.
  void typed_conversion(Case& c) {
    literal(c.format);
    std::string spec = "%";
    flags(spec);
    Value& v = c.value;
    switch (pick(0, 5)) {
      case 0:
      case 1: {  // integers with every length modifier
        width_and_precision(spec, c.before, true);
        // The switch below goes by index into this table: 3, 6 and 8 are l, j and t, 7 is z, and 4
        // and 5 (ll, q) fall to the default. Moving an entry means changing the switch as well.
        static const char* const lengths[] = {"", "hh", "h", "l", "ll", "q", "j", "z", "t"};
        const int length = pick(0, 8);
        static const char conversions[] = "diouxX";
        const char conversion = conversions[pick(0, 5)];
        const bool is_signed = conversion == 'd' || conversion == 'i';
        spec += lengths[length];
        spec += conversion;
        // One third small values, one third the 64-bit limits, one third random bits. Narrowed to
        // int, the limits become 0 (from 1 << 63) and -1 (from 63 one bits).
        const uint64_t raw = pick(0, 2) == 0 ? static_cast<uint64_t>(pick(-1000, 1000))
                             : one_in(2) ? (one_in(2) ? uint64_t{1} << 63 : ~uint64_t{0} >> 1)
                                         : bits();
        switch (length) {
          case 0: case 1: case 2:
            if (is_signed) v.kind = Kind::Int, v.i = static_cast<int>(raw);
            else v.kind = Kind::UInt, v.u = static_cast<unsigned>(raw);
            break;
          case 3: case 6: case 8:  // long, intmax_t, ptrdiff_t
            if (is_signed || length == 8) v.kind = Kind::Long, v.l = static_cast<long>(raw);
            else v.kind = Kind::ULong, v.ul = static_cast<unsigned long>(raw);
            break;
          case 7:  // size_t (its signed form for d, i)
            if (is_signed) v.kind = Kind::Long, v.l = static_cast<long>(raw);
            else v.kind = Kind::ULong, v.ul = static_cast<unsigned long>(raw);
            break;
          default:  // long long
            if (is_signed) v.kind = Kind::LLong, v.ll = static_cast<long long>(raw);
            else v.kind = Kind::ULLong, v.ull = raw;
            break;
        }
        // %tu, %to and %tx read an unsigned argument while the value travels as a long, so it must
        // fit both types: 1 << 63 becomes 0. This has to follow the switch, which stores the
        // unmasked value.
        if (length == 8 && !is_signed) v.l = static_cast<long>(raw & (~uint64_t{0} >> 1));
        break;
      }
      case 2: {  // floating point
        width_and_precision(spec, c.before, true);
        static const char conversions[] = "eEfFgGaA";
        const char conversion = conversions[pick(0, 7)];
        switch (pick(0, 2)) {
          case 0: v.kind = Kind::Double, v.d = any_double(); break;
          case 1: spec += "l", v.kind = Kind::Double, v.d = any_double(); break;
          default: spec += "L", v.kind = Kind::LDouble, v.ld = any_long_double(); break;
        }
        spec += conversion;
        break;
      }
      case 3: {  // characters
        width_and_precision(spec, c.before, false);
        switch (pick(0, 2)) {
          case 0: spec += "c", v.kind = Kind::Int, v.i = pick(0, 255); break;
          // %lc takes a wint_t, passed here as unsigned int. 0x416 has no form in the "C" locale,
          // so that print fails with a negative result.
          case 1: spec += "lc", v.kind = Kind::UInt, v.u = one_in(20) ? 0x416u : static_cast<unsigned>(pick(0, 127)); break;
          default: spec += "C", v.kind = Kind::UInt, v.u = static_cast<unsigned>(pick(1, 127)); break;
        }
        if (v.kind == Kind::Int && v.i == '^') v.i = '~';
        if (v.kind == Kind::UInt && v.u == '^') v.u = '~';
        break;
      }
      case 4: {  // strings
        width_and_precision(spec, c.before, true);
        switch (pick(0, 3)) {
          case 0: case 1: spec += "s", v.kind = Kind::Str, v.s = any_string(); break;
          case 2: spec += "ls", v.kind = Kind::WStr, v.ws = any_wide_string(); break;
          default: spec += "S", v.kind = Kind::WStr, v.ws = any_wide_string(); break;
        }
        break;
      }
      default: {  // pointers
        width_and_precision(spec, c.before, false);
        spec += "p";
        v.kind = Kind::Ptr;
        v.p = one_in(4) ? nullptr : reinterpret_cast<void*>(static_cast<uintptr_t>(bits()));
        break;
      }
    }
    c.format += spec;
  }

  std::mt19937_64 rng_;
  // push_back on a deque leaves the elements where they are, so a c_str() pointer stays good even
  // for short text kept inside the string object.
  std::deque<std::string> strings_;
  std::deque<std::wstring> wstrings_;
};

// Calls f(before..., value, after...) with each argument of its own type.
template <size_t NB, class F>
void call_with_before(F& f, const Case& c) {
  auto with_value = [&](auto... value) {
    [&]<size_t... I, size_t... J>(std::index_sequence<I...>, std::index_sequence<J...>) {
      f(c.before[I]..., value..., c.after[J]...);
    }(std::make_index_sequence<NB>{}, std::make_index_sequence<AFTER>{});
  };
  const Value& v = c.value;
  switch (v.kind) {
    case Kind::None: with_value(); break;
    case Kind::Int: with_value(v.i); break;
    case Kind::UInt: with_value(v.u); break;
    case Kind::Long: with_value(v.l); break;
    case Kind::ULong: with_value(v.ul); break;
    case Kind::LLong: with_value(v.ll); break;
    case Kind::ULLong: with_value(v.ull); break;
    case Kind::Double: with_value(v.d); break;
    case Kind::LDouble: with_value(v.ld); break;
    case Kind::Str: with_value(v.s); break;
    case Kind::WStr: with_value(v.ws); break;
    case Kind::Ptr: with_value(v.p); break;
  }
}

// The number of arguments in a call is fixed at compile time, so the run-time count picks a
// template instance. Two leading "%*.*d" and a typed "%*.*s" need 3 + 3 + 2 = 8 ints, the largest
// branch.
template <class F>
void call_with(F&& f, const Case& c) {
  switch (c.before.size()) {
    case 0: call_with_before<0>(f, c); break;
    case 1: call_with_before<1>(f, c); break;
    case 2: call_with_before<2>(f, c); break;
    case 3: call_with_before<3>(f, c); break;
    case 4: call_with_before<4>(f, c); break;
    case 5: call_with_before<5>(f, c); break;
    case 6: call_with_before<6>(f, c); break;
    case 7: call_with_before<7>(f, c); break;
    case 8: call_with_before<8>(f, c); break;
    default: FAIL() << "too many ints before the value";
  }
}

constexpr size_t BUFFER = 16384;
// Both buffers get this byte before each pair of prints, so a byte written past the end, or one
// wrongly left out, shows as a difference.
constexpr unsigned char FILL = 0xA5;

TEST(FormatDifferential, EqualsSnprintfOnGeneratedFormats) {
  Generator generator(20240917);
  std::vector<char> expected(BUFFER), actual(BUFFER);
  // Sizes have an engine of their own, so drawing them differently leaves the generated formats
  // unchanged.
  std::mt19937_64 sizes(7);
  int compared = 0, cut = 0, failed_prints = 0;
  for (int n = 0; n < 100000; ++n) {
    const Case c = generator.next();
    ASSERT_EQ(c.format.find('^'), std::string::npos);
    const char* format = c.format.c_str();

    int whole = 0;
    call_with([&](auto... args) { whole = std::snprintf(nullptr, 0, format, args...); }, c);

    // Bounded: a size that cuts the text, fits it exactly, or leaves room.
    size_t size;
    // With whole = 10, branch 1 gives size 10, which loses the last character to the terminator,
    // and branch 2 gives 11, the exact fit. A failed measurement (negative whole) uses 8 instead.
    switch (sizes() % 5) {
      case 0: size = sizes() % 3; break;
      case 1: size = whole >= 0 ? static_cast<size_t>(whole) : 8; break;
      case 2: size = whole >= 0 ? static_cast<size_t>(whole) + 1 : 8; break;
      case 3: size = sizes() % 64; break;
      default: size = BUFFER; break;
    }
    size = std::min(size, BUFFER);
    // Up to 16 bytes past the allowed size serve as a guard zone; filling and comparing just this
    // span keeps 100000 rounds short.
    const size_t span = std::min(BUFFER, size + 16);
    std::memset(expected.data(), FILL, span);
    std::memset(actual.data(), FILL, span);
    int want = 0, got = 0;
    call_with([&](auto... args) {
      want = std::snprintf(expected.data(), size, format, args...);
      got = orvtext::snprintf_ex(actual.data(), size, format, args...);
    }, c);
    ASSERT_EQ(got, want) << "format [" << c.format << "] size " << size;
    // Compares raw memory because %c with 0 puts a zero byte inside the text. Failed prints are
    // compared too: what snprintf left in the buffer must be there as well.
    ASSERT_EQ(std::memcmp(expected.data(), actual.data(), span), 0) << "format [" << c.format << "] size " << size;
    if (want >= 0 && static_cast<size_t>(want) >= size) ++cut;
    if (want < 0) ++failed_prints;

    // Unbounded, when the text fits the buffer.
    if (whole >= 0 && static_cast<size_t>(whole) + 1 < BUFFER) {
      // sprintf_ex is given no size, hence the check above that the text fits. For whole = 10 the
      // span is 26: 11 bytes of text and terminator, then 15 guard bytes.
      const size_t used = static_cast<size_t>(whole) + 16 < BUFFER ? static_cast<size_t>(whole) + 16 : BUFFER;
      std::memset(expected.data(), FILL, used);
      std::memset(actual.data(), FILL, used);
      call_with([&](auto... args) {
        want = std::snprintf(expected.data(), BUFFER, format, args...);
        got = orvtext::sprintf_ex(actual.data(), format, args...);
      }, c);
      ASSERT_EQ(got, want) << "format [" << c.format << "]";
      ASSERT_EQ(std::memcmp(expected.data(), actual.data(), used), 0) << "format [" << c.format << "]";
    }
    ++compared;
  }
  EXPECT_EQ(compared, 100000);
  // The generator reaches cut texts and failing prints too.
  EXPECT_GT(cut, 10000);
  // %lc with 0x416 alone should come up about 250 times: 100000 * 9/10 * 1/6 * 1/3 * 1/20.
  EXPECT_GT(failed_prints, 10);
}

}  // namespace

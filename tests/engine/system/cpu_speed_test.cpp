/*
 * Checks processor speed measurement on a scripted machine, so that the expected megahertz can be
 * worked out by hand. The fake drives its performance counter, time-stamp counter and timing loop
 * from one simulated clock; measure_cpu_speed reads them, and the tests compare both the result
 * and the calls the fake recorded. With the time-stamp feature set the speed is taken in rounds,
 * without it from a timed loop. The last tests use the real machine and the operating system
 * version.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/system/CpuSpeed.h"
#include "engine/system/OSVersion.h"
#include "plat/thread.h"

namespace {

// A machine whose every reading the test decides. The performance counter runs at 1 MHz and
// moves `read_step` counts per reading; the time-stamp counter gives, in round n, the n-th entry
// of `round_mhz` (the last one repeating) cycles per count.
class FakeProbe : public CpuProbe {
 public:
  // The defaults describe a machine that measures 300 MHz by rounds, so a test sets only the
  // fields its case is about.
  bool has_cpuid = true;
  std::string vendor = "GenuineIntel";
  uint32_t family = 6;
  uint32_t features = kCpuFeatureTsc;
  uint32_t legacy = 4;
  bool quirk = false;
  bool has_counter = true;
  int64_t frequency = 1000000;
  int64_t read_step = 1;
  std::vector<uint32_t> round_mhz{300};
  std::vector<int64_t> loop_counts{100};
  int priority = plat::THREAD_PRIORITY_NORMAL;

  int rounds = 0;
  std::vector<int> priorities_set;
  int loops = 0;

  bool cpuid(uint32_t leaf, uint32_t regs[4]) override {
    if (!has_cpuid) return false;
    std::memset(regs, 0, 16);
    if (leaf == 0) {
      // CPUID returns the vendor text in EBX, EDX, ECX, hence registers 1, 3, 2. The vendor must
      // hold at least 12 characters.
      std::memcpy(&regs[1], vendor.data(), 4);
      std::memcpy(&regs[3], vendor.data() + 4, 4);
      std::memcpy(&regs[2], vendor.data() + 8, 4);
    } else if (leaf == 1) {
      // The family sits from bit 8 of EAX upwards: family 6 becomes 0x600.
      regs[0] = family << 8;
      regs[3] = features;
    }
    return true;
  }
  uint32_t legacy_type(bool* division_quirk) override {
    *division_quirk = quirk;
    return legacy;
  }
  bool performance_frequency(int64_t* f) override {
    *f = has_counter ? frequency : 0;
    return has_counter;
  }
  int64_t performance_counter() override {
    counter_ += read_step;
    return counter_;
  }
  uint64_t time_stamp_counter() override {
    size_t round = rounds > 0 ? static_cast<size_t>(rounds - 1) : 0;
    // Reading the cycles does not move the clock. The factor stays fixed within a round, so 1000
    // counts at 300 differ by 300000 cycles.
    return static_cast<uint64_t>(counter_) * round_mhz[std::min(round, round_mhz.size() - 1)];
  }
  int thread_priority() override { return priority; }
  void set_thread_priority(int p) override {
    priorities_set.push_back(p);
    // Raising the priority marks the start of a round; restoring it is not counted.
    if (p == plat::THREAD_PRIORITY_TIME_CRITICAL) ++rounds;
  }
  void timing_loop(uint32_t iterations) override {
    EXPECT_EQ(iterations, 4000u);
    counter_ += loop_counts[std::min<size_t>(static_cast<size_t>(loops++), loop_counts.size() - 1)];
  }

 private:
  int64_t counter_ = 0;
};

TEST(CpuSpeed, CounterMethodStopsAtThreeEqualRounds) {
  struct Case {
    std::vector<uint32_t> mhz;
    int rounds;
    uint32_t raw;
    uint32_t rounded;
  };
  // Raw is the mean over all rounds, cut down: 100 + 200 + 3 * 300 over five rounds gives 240, and
  // 299 + 3 * 300 over four gives 299.75, so 299 raw and 300 rounded. An exact half, 300.5, stays
  // at 300.
  for (const Case& c : {Case{{300}, 3, 300, 300},
                        Case{{100, 200, 300, 300, 300}, 5, 240, 240},
                        Case{{299, 300, 300, 300}, 4, 299, 300},
                        Case{{300, 301}, 20, 300, 300},
                        Case{{500, 501, 502}, 20, 500, 501}}) {
    FakeProbe probe;
    // Alternate the listed values in turn for the never-settling cases.
    if (c.rounds == 20) {
      std::vector<uint32_t> all;
      // The fake repeats its last entry, so {300, 301} as listed would settle in round 4. 25
      // entries outlast the 20 rounds.
      for (int i = 0; i < 25; ++i) all.push_back(c.mhz[i % c.mhz.size()]);
      probe.round_mhz = all;
    } else {
      probe.round_mhz = c.mhz;
    }
    CpuSpeed speed = measure_cpu_speed(probe);
    EXPECT_EQ(probe.rounds, c.rounds);
    EXPECT_EQ(speed.microseconds, 1000u * c.rounds);
    EXPECT_EQ(speed.raw_mhz, c.raw) << c.mhz[0];
    EXPECT_EQ(speed.mhz, c.rounded) << c.mhz[0];
  }
}

TEST(CpuSpeed, CounterMethodRaisesAndRestoresThePriority) {
  FakeProbe probe;
  probe.priority = plat::THREAD_PRIORITY_HIGHEST;
  measure_cpu_speed(probe);
  EXPECT_EQ(probe.priorities_set,
            (std::vector<int>{15, 2, 15, 2, 15, 2}));
  FakeProbe unreadable;
  // With no priority to restore, none is set. The fake then counts no rounds and keeps to its
  // first entry, 300.
  unreadable.priority = plat::THREAD_PRIORITY_ERROR_RETURN;
  EXPECT_EQ(measure_cpu_speed(unreadable).mhz, 300u);
  EXPECT_TRUE(unreadable.priorities_set.empty());
}

TEST(CpuSpeed, MachinesThatGiveZero) {
  struct Case {
    const char* what;
    std::function<void(FakeProbe&)> set_up;
  };
  // Each case departs from the 300 MHz defaults only in the fields it sets, so the zero comes from
  // them.
  const Case cases[] = {
      {"not GenuineIntel", [](FakeProbe& p) { p.vendor = "AuthenticAMD"; }},
      {"no performance counter", [](FakeProbe& p) { p.has_counter = false; }},
      {"no counter, loop method", [](FakeProbe& p) { p.has_counter = false; p.features = 0; }},
      {"time measured as 0", [](FakeProbe& p) { p.frequency = 0xFFFFFFFFll; }},
      {"counter too slow to use", [](FakeProbe& p) { p.frequency = 5; }},
      {"80286 without CPUID", [](FakeProbe& p) { p.has_cpuid = false; p.legacy = 2; }},
      {"division quirk", [](FakeProbe& p) { p.has_cpuid = false; p.quirk = true; }},
      {"family 2 without time-stamp counter", [](FakeProbe& p) { p.family = 2; p.features = 0; }},
  };
  for (const Case& c : cases) {
    FakeProbe probe;
    c.set_up(probe);
    CpuSpeed speed = measure_cpu_speed(probe);
    EXPECT_EQ(speed.mhz, 0u) << c.what;
    EXPECT_EQ(speed.raw_mhz, 0u) << c.what;
  }
}

TEST(CpuSpeed, LoopMethodKeepsTheShortestTime) {
  struct Case {
    bool cpuid;
    uint32_t type;
    uint32_t cycles;
    uint32_t raw, rounded;
  };
  // Shortest loop: 150 us.
  for (Case c : {Case{true, 4, 47 * 4000, 1253, 1253}, Case{true, 5, 43 * 4000, 1146, 1147},
                 Case{false, 3, 115 * 4000, 3066, 3067}, Case{false, 4, 47 * 4000, 1253, 1253}}) {
    FakeProbe probe;
    probe.features = 0;
    // The clock now moves in timing_loop alone, so a measured time is exactly one entry of
    // loop_counts.
    probe.read_step = 0;
    probe.has_cpuid = c.cpuid;
    // Both sources of the type agree, whichever one has_cpuid selects. Type 4 then takes 47 cycles
    // per iteration: 188000 cycles over 150 us is 1253.33 MHz.
    probe.family = probe.legacy = c.type;
    probe.loop_counts = {200, 180, 150, 170, 190, 160, 300, 155, 151, 400};
    CpuSpeed speed = measure_cpu_speed(probe);
    EXPECT_EQ(probe.loops, 10);
    EXPECT_EQ(speed.cycles, c.cycles);
    EXPECT_EQ(speed.microseconds, 150u);
    EXPECT_EQ(speed.raw_mhz, c.raw) << c.type;
    EXPECT_EQ(speed.mhz, c.rounded) << c.type;
  }
}

TEST(CpuSpeed, ProcessorType) {
  FakeProbe probe;
  uint32_t features = 0;
  EXPECT_EQ(cpu_processor_type(probe, &features), 6u);
  EXPECT_EQ(features, kCpuFeatureTsc);
  // One wrong letter is enough: the family is still reported, but with the flag added.
  probe.vendor = "GenuineIntek";
  EXPECT_EQ(cpu_processor_type(probe, &features), 6u | kCpuNotIdentified);
  probe.has_cpuid = false;
  probe.legacy = 3;
  EXPECT_EQ(cpu_processor_type(probe, &features), 3u);
  EXPECT_EQ(features, 0u);
}

TEST(CpuSpeed, MachineProbeRuns) {
  CpuSpeed speed = measure_cpu_speed();
  // The real speed is unknown here, so only an upper bound is checked; 0 passes too.
  EXPECT_LT(speed.mhz, 100000u);
}

TEST(OSVersion, ReportsThe98Family) {
  EXPECT_TRUE(os_version.valid());
  // Five 32-bit fields and a 128-character text make 148 bytes; a structure announcing another
  // size, such as 100 below, is refused.
  EXPECT_EQ(os_version.info.dwOSVersionInfoSize, 148u);
  EXPECT_EQ(os_version.info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_FALSE(os_version.is_nt());
  EXPECT_EQ(os_version.info.dwMajorVersion, 4u);
  EXPECT_EQ(os_version.info.dwMinorVersion, 10u);
  OSVERSIONINFOA wrong{};
  wrong.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&wrong));
}

}  // namespace

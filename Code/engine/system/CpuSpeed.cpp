#include "engine/system/CpuSpeed.h"

#include <bit>
#include <cstring>
#include <iterator>

#include "plat/clock.h"
#include "plat/thread.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define ORV_HAVE_CPUID 1
#endif

namespace {

class MachineProbe : public CpuProbe {
 public:
  bool cpuid(uint32_t leaf, uint32_t regs[4]) override {
#ifdef ORV_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) == 0 || !__get_cpuid(leaf, &a, &b, &c, &d)) {
      if (leaf == 0) return false;
      a = b = c = d = 0;
    }
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
    return true;
#else
    (void)leaf;
    (void)regs;
    return false;
#endif
  }
  uint32_t legacy_type(bool* division_quirk) override {
    // Only processors of the 80386/80486 era lack CPUID; elsewhere this machine is unknown.
    *division_quirk = true;
    return 0;
  }
  bool performance_frequency(int64_t* frequency) override {
    return plat::QueryPerformanceFrequency(frequency) && *frequency > 0;
  }
  int64_t performance_counter() override {
    int64_t count = 0;
    plat::QueryPerformanceCounter(&count);
    return count;
  }
  uint64_t time_stamp_counter() override { return plat::read_time_stamp_counter(); }
  int thread_priority() override { return plat::GetThreadPriority(plat::GetCurrentThread()); }
  void set_thread_priority(int priority) override {
    plat::SetThreadPriority(plat::GetCurrentThread(), priority);
  }
  void timing_loop(uint32_t iterations) override {
    volatile uint32_t word = 0x80000000u;
    volatile uint16_t counter = static_cast<uint16_t>(iterations);
    volatile int bit = 0;
    for (uint32_t i = 0; i < iterations; ++i) {
      bit = std::countr_zero(static_cast<uint32_t>(word));
      counter = static_cast<uint16_t>(counter - 1);
    }
    (void)bit;
  }
};

// Cycles of one timing-loop iteration by processor type.
constexpr uint32_t kLoopCycles[] = {0, 0, 0, 115, 47, 43, 38, 38, 38, 38, 38, 38};
constexpr uint32_t kLoopIterations = 4000;

// Elapsed microseconds of `ticks` performance counts, rounded as the measurement always has.
uint32_t ticks_to_us(uint32_t ticks, uint32_t frequency) {
  uint32_t us = ticks * 100000u / (frequency / 10u);
  if (us % frequency > frequency / 2) ++us;
  return us;
}

// cycles / us rounded to nearest; 0 for a time of 0.
uint32_t rounded_mhz(uint32_t cycles, uint32_t us) {
  if (us == 0) return 0;
  uint32_t mhz = cycles / us;
  if (cycles % us > us / 2) ++mhz;
  return mhz;
}

// The performance frequency as the 32-bit value the measurement works with; 0 when there is no
// usable counter.
uint32_t usable_frequency(CpuProbe& probe) {
  int64_t frequency = 0;
  if (!probe.performance_frequency(&frequency)) return 0;
  if (frequency < 10 || frequency > 0xFFFFFFFFll) return 0;
  return static_cast<uint32_t>(frequency);
}

// Time-stamp counter against the performance counter, in rounds of 1000 performance counts, until
// three rounds in a row agree (at most 20). All arithmetic is unsigned 32-bit; on a fast machine
// after many rounds total_cycles x 100 may wrap, which can move the rounded result by 1 MHz.
CpuSpeed counter_method(CpuProbe& probe, uint32_t frequency) {
  uint32_t total_cycles = 0, total_us = 0;
  uint32_t results[20] = {};
  int rounds = 0;
  while (rounds < 20) {
    uint32_t t0 = static_cast<uint32_t>(probe.performance_counter());
    int priority = probe.thread_priority();
    bool raised = priority != plat::THREAD_PRIORITY_ERROR_RETURN;
    if (raised) probe.set_thread_priority(plat::THREAD_PRIORITY_TIME_CRITICAL);
    uint32_t t = t0;
    uint64_t stamp0 = 0, stamp1 = 0;
    do {
      t = static_cast<uint32_t>(probe.performance_counter());
      stamp0 = probe.time_stamp_counter();
    } while (t - t0 < 50);
    t0 = t;
    do {
      t = static_cast<uint32_t>(probe.performance_counter());
      stamp1 = probe.time_stamp_counter();
    } while (t - t0 < 1000);
    if (raised) probe.set_thread_priority(priority);

    uint32_t cycles = static_cast<uint32_t>(stamp1 - stamp0);
    uint32_t us = ticks_to_us(t - t0, frequency);
    total_cycles += cycles;
    total_us += us;
    results[rounds++] = rounded_mhz(cycles, us);

    if (rounds >= 3) {
      uint32_t a = results[rounds - 1], b = results[rounds - 2], c = results[rounds - 3];
      uint32_t sum = a + b + c;
      if (3 * a - sum <= 3 && 3 * b - sum <= 3 && 3 * c - sum <= 3) break;
    }
  }
  CpuSpeed speed;
  speed.cycles = total_cycles;
  speed.microseconds = total_us;
  if (total_us == 0) return speed;
  speed.raw_mhz = total_cycles / total_us;
  uint32_t tenths = total_cycles * 10u / total_us;
  if (total_cycles * 100u / total_us - tenths * 10u >= 6) ++tenths;
  speed.mhz = speed.raw_mhz;
  if (tenths - speed.raw_mhz * 10u >= 6) ++speed.mhz;
  return speed;
}

// Processors without a time-stamp counter: the shortest of ten timed runs of the timing loop, whose
// cycles per iteration are known by type (types past the table take its last entry).
CpuSpeed loop_method(CpuProbe& probe, uint32_t frequency, uint32_t type) {
  uint32_t per_iteration = kLoopCycles[type < std::size(kLoopCycles) ? type : std::size(kLoopCycles) - 1];
  uint32_t cycles = per_iteration * kLoopIterations;
  uint32_t shortest = 0xFFFFFFFFu;
  for (int i = 0; i < 10; ++i) {
    uint32_t start = static_cast<uint32_t>(probe.performance_counter());
    probe.timing_loop(kLoopIterations);
    uint32_t end = static_cast<uint32_t>(probe.performance_counter());
    if (end - start < shortest) shortest = end - start;
  }
  CpuSpeed speed;
  speed.cycles = cycles;
  speed.microseconds = ticks_to_us(shortest, frequency);
  if (speed.microseconds == 0) return speed;
  speed.raw_mhz = cycles / speed.microseconds;
  speed.mhz = rounded_mhz(cycles, speed.microseconds);
  return speed;
}

}  // namespace

CpuProbe& machine_cpu_probe() {
  static MachineProbe probe;
  return probe;
}

uint32_t cpu_processor_type(CpuProbe& probe, uint32_t* features) {
  uint32_t regs[4] = {};
  uint32_t type;
  bool not_identified;
  if (probe.cpuid(0, regs)) {
    char vendor[12];
    std::memcpy(vendor, &regs[1], 4);
    std::memcpy(vendor + 4, &regs[3], 4);
    std::memcpy(vendor + 8, &regs[2], 4);
    not_identified = std::memcmp(vendor, "GenuineIntel", 12) != 0;
    uint32_t info[4] = {};
    probe.cpuid(1, info);
    type = (info[0] >> 8) & 0xF;
    *features = info[3];
  } else {
    bool quirk = false;
    type = probe.legacy_type(&quirk);
    not_identified = quirk;
    *features = 0;
  }
  if (not_identified) type |= kCpuNotIdentified;
  return type;
}

CpuSpeed measure_cpu_speed(CpuProbe& probe) {
  uint32_t features = 0;
  uint32_t type = cpu_processor_type(probe, &features);
  if (type & kCpuNotIdentified) return {};
  bool use_counter = (features & kCpuFeatureTsc) != 0;
  if (!use_counter && type < 3) return {};
  uint32_t frequency = usable_frequency(probe);
  if (frequency == 0) return {};
  return use_counter ? counter_method(probe, frequency) : loop_method(probe, frequency, type);
}

CpuSpeed measure_cpu_speed() { return measure_cpu_speed(machine_cpu_probe()); }

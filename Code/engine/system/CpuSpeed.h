// Processor clock measurement. Owned by the shell; the entry measures once and keeps the rounded
// MHz in `cpu_mhz` (Shell.h), which chooses the automatic turn speed and is read by the video player.
//
// Every machine reading (CPUID, the time-stamp counter, the performance counter, the thread
// priority, the timing loop) goes through a CpuProbe, so that tests can drive each case.
#pragma once
#include <cstdint>

struct CpuSpeed {
  uint32_t cycles = 0;        // cycles counted
  uint32_t microseconds = 0;  // elapsed time
  uint32_t raw_mhz = 0;       // cycles / microseconds
  uint32_t mhz = 0;           // rounded
};

class CpuProbe {
 public:
  virtual ~CpuProbe() = default;
  // False when the processor has no CPUID; else fills eax, ebx, ecx, edx of `leaf`.
  virtual bool cpuid(uint32_t leaf, uint32_t regs[4]) = 0;
  // Processors without CPUID: 0 (8086), 2 (80286), 3 (80386) or 4 (80486), and whether the
  // 8086-class division quirk shows.
  virtual uint32_t legacy_type(bool* division_quirk) = 0;
  // False (no performance counter) or the counts per second.
  virtual bool performance_frequency(int64_t* frequency) = 0;
  virtual int64_t performance_counter() = 0;
  virtual uint64_t time_stamp_counter() = 0;
  // The current thread's priority (plat::THREAD_PRIORITY_ERROR_RETURN when it cannot be read).
  virtual int thread_priority() = 0;
  virtual void set_thread_priority(int priority) = 0;
  // `iterations` rounds of one forward bit scan of a word with only its top bit set and a
  // 16-bit decrement.
  virtual void timing_loop(uint32_t iterations) = 0;
};

// The machine itself: cpuid on x86 (no CPUID elsewhere), the plat clock and thread priority.
CpuProbe& machine_cpu_probe();

constexpr uint32_t kCpuNotIdentified = 0x8000;
constexpr uint32_t kCpuFeatureTsc = 0x10;

// The CPUID family (or the legacy type), plus kCpuNotIdentified when the vendor is not
// "GenuineIntel" or the division quirk shows. `features` gets CPUID 1's EDX (0 without CPUID).
uint32_t cpu_processor_type(CpuProbe& probe, uint32_t* features);

CpuSpeed measure_cpu_speed(CpuProbe& probe);
CpuSpeed measure_cpu_speed();  // on the machine

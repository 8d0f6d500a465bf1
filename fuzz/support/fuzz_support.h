// Shared set-up of the fuzz targets: the memory manager in runtime-allocator mode, a scratch
// folder as the current folder, boxes and debugger output silenced.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz_support {

void prepare();
// Writes the input to a file in the scratch folder; false when it cannot.
bool write_input(const char* name, const uint8_t* data, size_t size);

}  // namespace fuzz_support

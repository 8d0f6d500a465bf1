// Built when OpenAL Soft is not found: the sound service has the recording backend only.
#include "core/sound_device.h"

namespace plat::sound_internal {

std::unique_ptr<Device> make_openal_device(bool) { return nullptr; }
bool openal_built() { return false; }

}  // namespace plat::sound_internal

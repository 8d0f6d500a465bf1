// Built without EGL: the real machine offers no 3D device.
#include "gl_context.h"
#include "rasteriser.h"

namespace plat::detail {

const EglProbe& egl_probe() {
  static const EglProbe probe{false, false, "built without EGL (scripts/install-deps installs libegl-dev)"};
  return probe;
}

GlContext* gl_context_for(bool, std::string* error) {
  if (error) *error = egl_probe().why;
  return nullptr;
}

std::unique_ptr<Rasteriser> make_gl_rasteriser(DirectDrawSurface*, bool, std::string* error) {
  if (error) *error = egl_probe().why;
  return nullptr;
}

void forget_texture(uint64_t) {}

}  // namespace plat::detail

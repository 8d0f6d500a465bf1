// The OpenGL contexts the 3D devices of the real machine render with. Not a public header.
//
// Under the SDL2 backend with a window, the window's own GL context (the backend then shows every
// presented frame through GL); otherwise an EGL surfaceless context on Mesa: on the software
// device (llvmpipe) for "RGB Emulation", on a hardware device for "Direct3D HAL". Contexts are
// made on first use and kept for the life of the process. Main thread only.
#pragma once
#include <string>

#include "gl_functions.h"

namespace plat::detail {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes the context current on this thread (cheap when it already is).
  virtual bool make_current() = 0;
  const GlFunctions& gl() const { return gl_; }
  const std::string& renderer() const { return renderer_; }
  // The backend's window context (which presents frames itself).
  virtual bool window() const { return false; }

 protected:
  GlFunctions gl_;
  std::string renderer_;
};

// What EGL offers, probed once: a software device, a hardware device, and why not.
struct EglProbe {
  bool software = false;
  bool hardware = false;
  std::string why;
};
const EglProbe& egl_probe();

// The context for a device (software: the emulation device); null with the reason in *error.
GlContext* gl_context_for(bool software, std::string* error);

}  // namespace plat::detail

// OpenGL contexts: EGL surfaceless on a device of Mesa's device platform, or the SDL window's.
#include "gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <memory>

#include "plat/backend.h"

namespace plat::detail {

namespace {

// Entry points of the EGL device extensions, looked up at run time. The pointers stay null until
// load() has run.
struct EglFunctions {
  PFNEGLQUERYDEVICESEXTPROC query_devices = nullptr;
  PFNEGLQUERYDEVICESTRINGEXTPROC query_device_string = nullptr;
  PFNEGLGETPLATFORMDISPLAYEXTPROC get_platform_display = nullptr;
  // True only when all three lookups succeed. A non-null result from eglGetProcAddress does not
  // prove that an extension is supported, so egl_devices() checks the extension names before
  // calling this.
  bool load() {
    query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    query_device_string =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    return query_devices && query_device_string && get_platform_display;
  }
};

// Finds a whole word in a space-separated list, so a longer name that merely contains the word
// does not count: "EGL_EXT_platform_device" is not found in "EGL_EXT_platform_device_x", because
// the character after the match is '_'. A null list, which eglQueryString gives on failure, holds
// no words.
bool has_word(const char* list, const char* word) {
  if (!list) return false;
  const size_t n = std::strlen(word);
  // Stepping by n stays inside the string, since n characters have just matched. The word must not
  // be empty, or p would stop advancing.
  for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
  return false;
}

// The EGL devices: the software one and the first hardware one.
struct EglDevices {
  EGLDeviceEXT software = EGL_NO_DEVICE_EXT;
  EGLDeviceEXT hardware = EGL_NO_DEVICE_EXT;
  // Empty when enumeration worked, even if one kind of device is absent; callers then supply their
  // own message.
  std::string why;
};

// One shared table, filled by egl_devices(). That must have run before EglContext::make, which
// calls through get_platform_display.
EglFunctions& egl() {
  static EglFunctions f;
  return f;
}

const EglDevices& egl_devices() {
  static const EglDevices devices = [] {
    EglDevices d;
    // Asking without a display gives the client extensions, which must be known before any display
    // exists.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!has_word(client, "EGL_EXT_device_enumeration") || !has_word(client, "EGL_EXT_platform_device") ||
        !egl().load()) {
      d.why = "EGL cannot enumerate devices (EGL_EXT_device_enumeration, EGL_EXT_platform_device)";
      return d;
    }
    EGLDeviceEXT list[16];
    EGLint count = 0;
    if (!egl().query_devices(16, list, &count) || count <= 0) {
      d.why = "EGL finds no device";
      return d;
    }
    for (EGLint i = 0; i < count; ++i) {
      const char* ext = egl().query_device_string(list[i], EGL_EXTENSIONS);
      // Any device that lacks the software extension counts as hardware, and the first of each
      // kind wins: for hardware A, software B, hardware C the result is B and A.
      if (has_word(ext, "EGL_MESA_device_software")) {
        if (d.software == EGL_NO_DEVICE_EXT) d.software = list[i];
      } else if (d.hardware == EGL_NO_DEVICE_EXT) {
        d.hardware = list[i];
      }
    }
    return d;
  }();
  return devices;
}

class EglContext : public GlContext {
 public:
  // Null with the reason when the device cannot give an OpenGL 3.3 core context.
  static EglContext* make(EGLDeviceEXT device, std::string* error) {
    EGLDisplay display = egl().get_platform_display(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
      *error = "EGL cannot open the device's display";
      return nullptr;
    }
    // make_current() binds the context with no surfaces, which needs this extension. The API is
    // bound before eglCreateContext because EGL otherwise creates OpenGL ES contexts.
    if (!has_word(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context") ||
        !eglBindAPI(EGL_OPENGL_API)) {
      *error = "EGL offers no surfaceless OpenGL context";
      eglTerminate(display);
      return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
      *error = "EGL cannot make an OpenGL 3.3 core context";
      eglTerminate(display);
      return nullptr;
    }
    // From here c owns the context, so the failure path deletes c rather than destroying the
    // context itself. The context must be current before the functions are loaded and GetString is
    // called.
    auto* c = new EglContext(display, context);
    if (!c->make_current() || !c->gl_.load([](const char* name) {
          return reinterpret_cast<void*>(eglGetProcAddress(name));
        })) {
      *error = "the OpenGL functions of the context cannot be loaded";
      delete c;
      return nullptr;
    }
    const auto* renderer = reinterpret_cast<const char*>(c->gl_.GetString(GL_RENDERER));
    // GetString may return null, and a std::string must not be assigned from a null pointer.
    c->renderer_ = renderer ? renderer : "";
    return c;
  }

  ~EglContext() override {
    // Released first, because EGL puts off destroying a context for as long as it is current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }

  bool make_current() override {
    if (eglGetCurrentContext() == context_) return true;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }

 private:
  EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  EGLDisplay display_;
  EGLContext context_;
};

// Wraps a context that belongs to the window: the pointer is borrowed and never deleted here.
// init() must succeed before gl() is usable.
class WindowContext : public GlContext {
 public:
  explicit WindowContext(GlWindowContext* window) : window_(window) {}
  bool init() {
    if (!window_->make_current()) return false;
    GlWindowContext* w = window_;
    if (!gl_.load([w](const char* name) { return w->proc_address(name); })) return false;
    const auto* renderer = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
    renderer_ = renderer ? renderer : "";
    return true;
  }
  bool make_current() override { return window_->make_current(); }
  bool window() const override { return true; }
  // Lets gl_context_for notice that the backend now has a different window context.
  GlWindowContext* source() const { return window_; }

 private:
  GlWindowContext* window_;
};

}  // namespace

const EglProbe& egl_probe() {
  static const EglProbe probe = [] {
    EglProbe p;
    const EglDevices& d = egl_devices();
    p.why = d.why;
    std::string error;
    if (d.software != EGL_NO_DEVICE_EXT) {
      // The device counts only when it gives the context the devices need.
      p.software = gl_context_for(true, &error) != nullptr;
      if (!p.software) p.why = error;
    } else if (p.why.empty()) {
      p.why = "EGL has no software device (Mesa's llvmpipe: libegl-mesa0, libgl1-mesa-dri)";
    }
    // Says only that a device was listed. No context is tried here, so gl_context_for(false, ...)
    // can still fail.
    p.hardware = d.hardware != EGL_NO_DEVICE_EXT;
    return p;
  }();
  return probe;
}

// Tries the window's context first, whichever value software has, and falls back to EGL when there
// is no window context or its init() fails. A cached context is returned without being made
// current, so callers do that themselves.
GlContext* gl_context_for(bool software, std::string* error) {
  // The backend's window, when it has one with GL.
  if (GlWindowContext* w = backend().window_gl_context()) {
    static WindowContext* window_context = nullptr;
    // Wraps the window on first use and again when the backend hands out another pointer. After a
    // failed init() the cache is null, so the next call tries again.
    if (!window_context || window_context->source() != w) {
      auto* c = new WindowContext(w);
      if (c->init()) {
        window_context = c;  // kept for the life of the process, as the window's context is
      } else {
        delete c;
        window_context = nullptr;
      }
    }
    if (window_context) return window_context;
  }
  // Slot 0 is software and slot 1 is hardware, each with its own context, failure text and tried
  // flag.
  static EglContext* contexts[2] = {nullptr, nullptr};
  static std::string failures[2];
  static bool tried[2] = {false, false};
  const int k = software ? 0 : 1;
  if (!tried[k]) {
    // Set before the attempt, so each EGL device is tried once; after a failure, later calls
    // return null with the stored text.
    tried[k] = true;
    const EglDevices& d = egl_devices();
    EGLDeviceEXT device = software ? d.software : d.hardware;
    if (device == EGL_NO_DEVICE_EXT)
      failures[k] = d.why.empty() ? "EGL has no such device" : d.why;
    else
      contexts[k] = EglContext::make(device, &failures[k]);
  }
  // error may be null, and it is left untouched on success.
  if (!contexts[k] && error) *error = failures[k];
  return contexts[k];
}

}  // namespace plat::detail

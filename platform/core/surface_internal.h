// The insides of the DirectDraw-like objects, shared by the surface layer (core/surface.cpp) and
// the 3D layer (gl/). Not a public header.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "plat/d3d.h"
#include "plat/surface.h"

namespace plat {

namespace detail {

// A render target whose picture may live outside the surface's memory (a GL framebuffer). The
// surface layer calls pull before the processor reads or writes the memory (locks, blits, flips)
// and pushed after the processor changed it, so that the owner can bring either side up to date.
class SurfaceMirror {
 public:
  virtual ~SurfaceMirror() = default;
  virtual void pull() = 0;
  virtual void pushed() = 0;
};

// The machine an object was made on (plat/d3d.h): described (recording) or the real one.
struct MachineState {
  D3DMachine machine;
  bool described = false;
};
// The machine objects are made on now.
std::shared_ptr<const MachineState> current_machine();
// Index of the driver a guid names on the machine (null: the primary driver); -1 when none.
int driver_index(const MachineState& machine, const GUID* guid);

// True (with the result) when an injected failure of the named call is due now.
bool injected_failure(const char* call, HRESULT* result);
// The count of live objects.
void count_object(int delta);

}  // namespace detail

struct DirectDraw::Impl {
  HWND coop_hwnd = nullptr;
  DWORD coop_flags = 0;
  bool exclusive = false;
  std::vector<DirectDrawSurface*> surfaces;
  HRESULT restore_failure = DD_OK;
  int restore_failures = 0;
  std::shared_ptr<const detail::MachineState> machine;
  int driver = 0;
};

struct DirectDrawSurface::Impl {
  DirectDraw* owner = nullptr;
  DWORD caps = 0;
  DWORD caps2 = 0;
  int width = 0, height = 0;
  DDPIXELFORMAT format{};
  int bytes = 2;
  LONG pitch = 0;
  std::vector<uint64_t> storage;
  bool lost = false;
  bool locked = false;
  bool lock_writes = false;
  uint64_t mode_id = 0;
  bool has_src_key = false, has_dst_key = false;
  DDCOLORKEY src_key{}, dst_key{};
  DirectDrawClipper* clipper = nullptr;
  DirectDrawSurface* back = nullptr;     // a flipping primary's back buffer (one reference)
  DirectDrawSurface* front = nullptr;    // a back buffer's primary (no reference)
  DirectDrawSurface* mip_next = nullptr; // the next smaller mip level (one reference)
  DirectDrawSurface* zbuffer = nullptr;  // the attached depth buffer (one reference)
  int mip_level = 0;
  bool primary = false;
  DDGAMMARAMP gamma{};
  uint64_t serial = 0;                     // unique for the life of the process
  uint64_t version = 1;                    // raised by every processor write
  detail::SurfaceMirror* mirror = nullptr; // a render target's other home

  uint8_t* data() { return reinterpret_cast<uint8_t*>(storage.data()); }
  uint8_t* at(int x, int y) {
    return data() + static_cast<size_t>(y) * static_cast<size_t>(pitch) +
           static_cast<size_t>(x) * static_cast<size_t>(bytes);
  }
  void clear() { std::fill(storage.begin(), storage.end(), uint64_t{0}); }
  // Before the processor touches the memory, and after it wrote it.
  void pull() {
    if (mirror) mirror->pull();
  }
  void written() {
    ++version;
    if (mirror) mirror->pushed();
  }
};

struct DirectDrawAccess {
  static DirectDrawSurface::Impl& of(DirectDrawSurface* s) { return *s->impl_; }
  static DirectDraw::Impl& of(DirectDraw* d) { return *d->impl_; }
  static DirectDrawSurface* make_surface(DirectDraw* owner, std::unique_ptr<DirectDrawSurface::Impl> impl) {
    return new DirectDrawSurface(owner, std::move(impl));
  }
  static DirectDraw* make_ddraw() { return new DirectDraw(); }
  static DirectDrawGammaControl* make_gamma(DirectDrawSurface* primary) {
    return new DirectDrawGammaControl(primary);
  }
  static DirectDrawSurface* gamma_primary(DirectDrawGammaControl* g) { return g->primary_; }
};

}  // namespace plat

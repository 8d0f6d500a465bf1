// What a Direct3D-like device hands its drawing to: the memory rasteriser of described machines
// (clears the target's memory, draws nothing) or the OpenGL one of the real machine. Not a
// public header.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "plat/d3d.h"

namespace plat::detail {

// The state a draw reads.
struct DeviceState {
  DWORD render[kD3DRenderStateCount] = {};
  DWORD stage[kD3DTextureStages][kD3DTextureStageStateCount] = {};
  Direct3DTexture* textures[kD3DTextureStages] = {};
};

class Rasteriser {
 public:
  virtual ~Rasteriser() = default;
  // rects: count rectangles (inside the target) to clear.
  virtual void clear(const D3DRECT* rects, DWORD count, DWORD flags, D3DCOLOR colour, float z) = 0;
  virtual void draw(const DeviceState& state, D3DPRIMITIVETYPE type, const D3DTLVERTEX* vertices, DWORD count,
                    DWORD flags) = 0;
  virtual void end_scene() {}
};

// Clears the target's memory (and nothing else).
std::unique_ptr<Rasteriser> make_memory_rasteriser(DirectDrawSurface* target);
// OpenGL on the context for the device; null with the reason when there is none.
std::unique_ptr<Rasteriser> make_gl_rasteriser(DirectDrawSurface* target, bool software, std::string* error);
// A texture interface is going away: rasterisers forget what they made of its surface.
void forget_texture(uint64_t serial);
// The serial of a surface (unique for the life of the process).
uint64_t surface_serial(DirectDrawSurface* surface);

}  // namespace plat::detail

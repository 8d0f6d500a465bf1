// The Direct3D renderer: one device of the platform's 3D layer (plat/d3d.h) for the display.
//
// Owned by the display: HiScreen16 creates it as `D3Drend` at a mode set when "Use D3D" asks for
// the hardware path and deletes it when the mode is released. Construction surveys every
// DirectDraw driver and its devices into four slots (0 the primary driver's hardware device, 1 a
// second card's hardware device, 2 "RGB Emulation", 3 "Reference Rasterizer"); Init opens one
// at 640 x 480 in 16-bit colour, full screen or in a window, with a depth buffer (16 bits without
// stencil when offered) and a 640 x 480 viewport. The display uses `devices`, `front`, `back`,
// `ddraw` and `device` directly (states, scenes, primitives). Main thread only.
#pragma once
#include <cstdint>

#include "plat/d3d.h"

// One slot of the device table.
struct D3DDeviceInfo {
  uint32_t present;
  char* device_name;
  char* device_description;
  plat::GUID* device_guid;
  uint32_t missing_caps;
  char* driver_name;
  char* driver_description;
  char* driver_identifier;  // null when the driver's identifier cannot be read
  plat::GUID* driver_guid;  // null for the primary display driver
  uint32_t video_memory;    // 0 when it cannot be read
};

// Missing-capability bits.
constexpr uint32_t D3DCAPS_MISSING_DESCRIPTION = 0x01;  // CheckCaps only: no description
constexpr uint32_t D3DCAPS_MISSING_SRC_ALPHA = 0x02;
constexpr uint32_t D3DCAPS_MISSING_SRC_ONE = 0x04;
constexpr uint32_t D3DCAPS_MISSING_SRC_ZERO = 0x08;
constexpr uint32_t D3DCAPS_MISSING_DEST_INV_SRC_ALPHA = 0x10;
constexpr uint32_t D3DCAPS_MISSING_DEST_ONE = 0x20;
constexpr uint32_t D3DCAPS_MISSING_DEST_SRC_COLOUR = 0x40;
constexpr uint32_t D3DCAPS_SQUARE_TEXTURES_ONLY = 0x80;
constexpr uint32_t D3DCAPS_MISSING_NONLOCAL_TEXTURES = 0x100;  // survey only

// The description of a device that its capabilities come from: the hardware one, or the emulation
// one of a software device (whose hardware description is empty).
const plat::D3DDEVICEDESC& device_description_of(const plat::D3DDEVICEDESC& hardware,
                                                 const plat::D3DDEVICEDESC& emulation);
// The missing-capability bits of a description (never 0x01).
uint32_t missing_caps_of(const plat::D3DDEVICEDESC& description);
// The number of mip levels CreateTexture makes: log2(shorter side) - log2(minimum side), with
// log2 of a side that is no power of two taken as 0.
int texture_mip_count(int width, int height, int min_side);

class CD3DRenderer {
 public:
  static constexpr int kSlots = 4;
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  // All interfaces null, then the device survey.
  CD3DRenderer();
  ~CD3DRenderer();
  CD3DRenderer(const CD3DRenderer&) = delete;
  CD3DRenderer& operator=(const CD3DRenderer&) = delete;

  // Opens a slot: 1, or 0 with `error_text` naming the step and everything made so far released.
  int Init(int slot, int windowed, plat::HWND window);
  // Full screen: the desktop's mode back; frees the table and releases every interface.
  void Shutdown();
  // The missing-capability bits of the opened device.
  uint32_t CheckCaps();
  // The whole 640 x 480 target to an ARGB colour and/or the depth buffer to a value; 0 when
  // neither is asked.
  plat::HRESULT Clear(bool target, uint32_t colour, bool depth, float depth_value);
  // Full screen a flip, in a window a blit into the client area.
  void Present();
  // A managed ARGB 1-5-5-5 texture (with mip levels when wanted): 1, else 0 with the surface
  // released and null.
  int CreateTexture(int width, int height, plat::DirectDrawSurface** surface, plat::Direct3DTexture** texture,
                    bool mips, int min_side);

  int32_t windowed = 0;
  plat::HWND window = nullptr;
  D3DDeviceInfo* devices = nullptr;
  plat::DirectDraw* ddraw = nullptr;
  plat::Direct3D* d3d = nullptr;
  plat::DirectDrawSurface* back = nullptr;
  plat::DirectDrawSurface* front = nullptr;
  plat::DirectDrawSurface* zbuffer = nullptr;
  plat::Direct3DDevice* device = nullptr;
  plat::Direct3DViewport* viewport = nullptr;
  char error_text[256] = {};

 private:
  int fail(const char* text);
  void release_interfaces();
  void free_devices();
  bool full_screen_ = false;  // the display mode was changed by Init
};

/*
 * Surveys the DirectDraw drivers into a table of four device slots, opens one slot as a 640 x 480
 * 16-bit target, then clears and presents it and makes textures for it. Construction runs nested
 * callbacks: survey_driver gets a driver and hands its Direct3D devices to file_device, which
 * fills the table that Init later reads. Init builds the interfaces in order of dependence and
 * ends a failed step through fail, which undoes the partial work. full_screen_ records which path
 * Init took, and fail, Shutdown and Present follow it. Shutdown also frees the table, so the
 * object can open no device afterwards.
 */
#include "engine/display/D3DRenderer.h"

#include <cstdio>
#include <cstring>

namespace {

// Null stays null, so a text that could not be read differs from an empty one. The caller owns the
// copy, which free_slot gives back with delete[].
char* copy_text(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* out = new char[n];
  std::memcpy(out, text, n);
  return out;
}

plat::GUID* copy_guid(const plat::GUID* guid) { return guid ? new plat::GUID(*guid) : nullptr; }

// The reset to zero after the deletes lets a slot be freed again without effect and makes
// `present` read 0.
void free_slot(D3DDeviceInfo& d) {
  delete[] d.device_name;
  delete[] d.device_description;
  delete d.device_guid;
  delete[] d.driver_name;
  delete[] d.driver_description;
  delete[] d.driver_identifier;
  delete d.driver_guid;
  d = D3DDeviceInfo{};
}

// What the survey knows of the driver whose devices are enumerated.
struct DriverSurvey {
  // The pointers here are borrowed and have to last only for the EnumDevices call, because
  // file_device copies what it keeps.
  D3DDeviceInfo* table;
  const plat::GUID* guid;  // null: the primary driver
  const char* name;
  const char* description;
  const char* identifier;
  uint32_t video_memory;
};

// Files one device under the slot its kind belongs to, or passes over it. It returns D3DENUMRET_OK
// either way, so the enumeration goes on to the driver's next device.
plat::HRESULT file_device(plat::GUID* guid, const char* description, const char* name,
                          plat::D3DDEVICEDESC* hardware, plat::D3DDEVICEDESC* emulation, void* context) {
  auto* driver = static_cast<DriverSurvey*>(context);
  // A software device comes with a hardware description whose flags are 0, so the flags and not
  // the pointer alone tell the two kinds apart.
  const bool hardware_filled = hardware && hardware->dwFlags != 0;
  const bool primary = driver->guid == nullptr;
  int slot = -1;
  // Hardware decides before the name does. A hardware device of a driver with a GUID goes to slot
  // 1 and one of the primary driver to slot 0, while "RGB Emulation" counts only on the primary
  // driver, as slot 2. A software device of a second card matches nothing and is skipped.
  if (hardware_filled && !primary) slot = 1;
  else if (hardware_filled && primary) slot = 0;
  else if (primary && name && std::strcmp(name, "RGB Emulation") == 0) slot = 2;
  else if (primary && name && std::strcmp(name, "Reference Rasterizer") == 0) slot = 3;
  if (slot < 0) return plat::D3DENUMRET_OK;
  D3DDeviceInfo& d = driver->table[slot];
  free_slot(d);  // a later device replaces an earlier one
  d.present = 1;
  // Has to be a named object that lives as long as `caps`, since device_description_of returns a
  // reference to one of its arguments.
  const plat::D3DDEVICEDESC empty{};
  const plat::D3DDEVICEDESC& caps =
      device_description_of(hardware ? *hardware : empty, emulation ? *emulation : empty);
  d.missing_caps = missing_caps_of(caps);
  // Tested here and not in missing_caps_of, so CheckCaps never reports this bit.
  if (!(caps.dwDevCaps & plat::D3DDEVCAPS_TEXTURENONLOCALVIDMEM)) d.missing_caps |= D3DCAPS_MISSING_NONLOCAL_TEXTURES;
  d.device_name = copy_text(name);
  d.device_description = copy_text(description);
  d.device_guid = copy_guid(guid);
  d.driver_name = copy_text(driver->name);
  d.driver_description = copy_text(driver->description);
  d.driver_identifier = copy_text(driver->identifier);
  d.driver_guid = copy_guid(driver->guid);
  d.video_memory = driver->video_memory;
  return plat::D3DENUMRET_OK;
}

// The filter has already fixed the size, so only the colour depth is tested. The flag is set and
// never cleared, so later modes of another depth leave it true.
plat::HRESULT note_640x480x16(plat::DDSURFACEDESC2* mode, void* context) {
  if (mode->ddpfPixelFormat.dwRGBBitCount == 16) *static_cast<bool*>(context) = true;
  return plat::D3DENUMRET_OK;
}

// Examines one driver and files its devices if it offers 640 x 480 in 16 bits. A driver that fails
// a step still gets DDENUMRET_OK, because stopping here would hide the drivers after it.
plat::BOOL survey_driver(plat::GUID* guid, const char* description, const char* name, void* context) {
  auto* table = static_cast<D3DDeviceInfo*>(context);
  plat::DirectDraw* first = nullptr;
  if (plat::DirectDrawCreate(guid, &first, nullptr) != plat::DD_OK || !first) return plat::DDENUMRET_OK;
  plat::DirectDraw* dd = nullptr;
  const plat::HRESULT queried = first->QueryDirectDraw4(&dd);
  // The queried interface holds its own reference, so the first one goes at once, whether or not
  // the query worked.
  first->Release();
  if (queried != plat::DD_OK || !dd) return plat::DDENUMRET_OK;
  plat::DDDEVICEIDENTIFIER id{};
  // A failed identifier or capability query does not drop the driver: the identifier stays null or
  // the memory 0, and the devices are filed all the same.
  const bool has_identifier = dd->GetDeviceIdentifier(&id, plat::DDGDI_GETHOSTIDENTIFIER) == plat::DD_OK;
  plat::DDCAPS caps{};
  caps.dwSize = sizeof caps;
  const uint32_t memory = dd->GetCaps(&caps, nullptr) == plat::DD_OK ? caps.dwVidMemTotal : 0;
  plat::DDSURFACEDESC2 filter{};
  filter.dwSize = sizeof filter;
  // These flags name the fields that EnumDisplayModes matches; without them the size would not
  // narrow the modes.
  filter.dwFlags = plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
  filter.dwWidth = CD3DRenderer::kWidth;
  filter.dwHeight = CD3DRenderer::kHeight;
  bool has_mode = false;
  dd->EnumDisplayModes(0, &filter, &has_mode, note_640x480x16);
  if (has_mode) {
    plat::Direct3D* d3d = nullptr;
    if (dd->QueryDirect3D(&d3d) == plat::DD_OK && d3d) {
      // `id` is a local of this function, so its description is valid only until the return;
      // EnumDevices finishes before that.
      DriverSurvey survey{table, guid, name, description, has_identifier ? id.szDescription : nullptr, memory};
      d3d->EnumDevices(file_device, &survey);
      d3d->Release();
    }
  }
  dd->Release();
  return plat::DDENUMRET_OK;
}

// The depth format: the first offered, but a 16-bit one without stencil as soon as it comes.
struct DepthChoice {
  plat::DDPIXELFORMAT format{};
  bool found = false;
};

// If the formats come as 32, 24 and 16 bits without stencil, 32 is stored first, 24 changes
// nothing, and 16 replaces it and ends the enumeration. If no such 16-bit format comes, the first
// one stands.
plat::HRESULT choose_depth(plat::DDPIXELFORMAT* format, void* context) {
  auto* choice = static_cast<DepthChoice*>(context);
  if (!choice->found) {
    choice->format = *format;
    choice->found = true;
  }
  if (format->dwRGBBitCount == 16 && !(format->dwFlags & plat::DDPF_STENCILBUFFER)) {
    choice->format = *format;
    return plat::D3DENUMRET_CANCEL;
  }
  return plat::D3DENUMRET_OK;
}

// side & (side - 1) is 0 only for a power of two: 64 gives 6, while 48 gives 0. A result of 0
// therefore stands for side 1 as well as for a side with no exact logarithm.
int log2_exact(int side) {
  if (side <= 0 || (side & (side - 1))) return 0;
  int k = 0;
  while ((1 << k) < side) ++k;
  return k;
}

// Takes the pointer by reference so that the owner's copy becomes null; a second call then does
// nothing.
template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

// Returns a reference to one of the arguments, so both must outlive its use.
const plat::D3DDEVICEDESC& device_description_of(const plat::D3DDEVICEDESC& hardware,
                                                 const plat::D3DDEVICEDESC& emulation) {
  return hardware.dwFlags != 0 ? hardware : emulation;
}

// Reads the triangle capabilities only. A set bit means a blend factor is lacking, except the
// square-only bit, which reports a restriction that is there. An all-zero description gives 0x7E:
// the six blend bits without the square one.
uint32_t missing_caps_of(const plat::D3DDEVICEDESC& d) {
  const plat::D3DPRIMCAPS& t = d.dpcTriCaps;
  uint32_t missing = 0;
  if (!(t.dwSrcBlendCaps & plat::D3DPBLENDCAPS_SRCALPHA)) missing |= D3DCAPS_MISSING_SRC_ALPHA;
  if (!(t.dwSrcBlendCaps & plat::D3DPBLENDCAPS_ONE)) missing |= D3DCAPS_MISSING_SRC_ONE;
  if (!(t.dwSrcBlendCaps & plat::D3DPBLENDCAPS_ZERO)) missing |= D3DCAPS_MISSING_SRC_ZERO;
  if (!(t.dwDestBlendCaps & plat::D3DPBLENDCAPS_INVSRCALPHA)) missing |= D3DCAPS_MISSING_DEST_INV_SRC_ALPHA;
  if (!(t.dwDestBlendCaps & plat::D3DPBLENDCAPS_ONE)) missing |= D3DCAPS_MISSING_DEST_ONE;
  if (!(t.dwDestBlendCaps & plat::D3DPBLENDCAPS_SRCCOLOR)) missing |= D3DCAPS_MISSING_DEST_SRC_COLOUR;
  if (t.dwTextureCaps & plat::D3DPTEXTURECAPS_SQUAREONLY) missing |= D3DCAPS_SQUARE_TEXTURES_ONLY;
  return missing;
}

// A 256 x 64 texture with a minimum side of 8 gives 6 - 3 = 3. The result is 0 when the shorter
// side equals the minimum, and can be negative: a shorter side of 48 gives 0 - 3 = -3.
// CreateTexture handles both cases.
int texture_mip_count(int width, int height, int min_side) {
  const int shorter = height > width ? width : height;
  return log2_exact(shorter) - log2_exact(min_side);
}

CD3DRenderer::CD3DRenderer() {
  // The parentheses zero the table. file_device frees a slot before filling it, so the pointers
  // must be null from the start.
  devices = new D3DDeviceInfo[kSlots]();
  plat::DirectDrawEnumerate(survey_driver, devices);
}

// Does not restore the display mode, which is the work of Shutdown. After Shutdown both calls find
// only null pointers.
CD3DRenderer::~CD3DRenderer() {
  release_interfaces();
  free_devices();
}

void CD3DRenderer::free_devices() {
  if (!devices) return;
  for (int i = 0; i < kSlots; ++i) free_slot(devices[i]);
  delete[] devices;
  devices = nullptr;
}

// Goes from the dependent objects back to the one they were made from, with `ddraw` last. The
// pointers are null afterwards, which is what Clear, Present and CreateTexture test.
void CD3DRenderer::release_interfaces() {
  release(viewport);
  release(zbuffer);
  release(device);
  release(d3d);
  release(back);
  release(front);
  release(ddraw);
}

// Returns 0 so that Init can leave with it in one statement. The mode is restored before the
// release because that needs `ddraw`. The device table is kept, so another slot can be tried after
// a failure.
int CD3DRenderer::fail(const char* text) {
  std::snprintf(error_text, sizeof error_text, "%s", text);
  if (full_screen_ && ddraw) {
    ddraw->RestoreDisplayMode();
    ddraw->SetCooperativeLevel(window, plat::DDSCL_NORMAL | plat::DDSCL_MULTITHREADED);
  }
  full_screen_ = false;
  release_interfaces();
  return 0;
}

// Expects no device to be open, because the steps store into the interface pointers without
// releasing what they held.
int CD3DRenderer::Init(int slot, int is_windowed, plat::HWND w) {
  windowed = is_windowed;
  window = w;
  error_text[0] = 0;
  if (!devices || slot < 0 || slot >= kSlots || !devices[slot].present)
    return fail("Init - Failed to create DirectDraw interface.\n");
  const D3DDeviceInfo& info = devices[slot];

  // 1. DirectDraw of the slot's driver, through the later interface.
  plat::DirectDraw* first = nullptr;
  if (plat::DirectDrawCreate(info.driver_guid, &first, nullptr) != plat::DD_OK || !first)
    return fail("Init - Failed to create DirectDraw interface.\n");
  const plat::HRESULT queried = first->QueryDirectDraw4(&ddraw);
  first->Release();
  if (queried != plat::DD_OK || !ddraw) {
    // Cleared so that release_interfaces, called by fail, does not release a pointer from a query
    // that failed. The later steps do the same with theirs.
    ddraw = nullptr;
    return fail("Init - Failed to create DirectDraw4 interface.\n");
  }

  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  // A slot with a driver GUID goes full screen even when a window was asked for, as with slot 1.
  // `windowed` still holds the request then; full_screen_ tells which path was taken.
  if (!windowed || info.driver_guid) {
    // 2. Full screen, or a driver that cannot show a window.
    plat::DWORD level = plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE | plat::DDSCL_MULTITHREADED;
    if (slot == 1) level |= plat::DDSCL_NOWINDOWCHANGES;
    if (ddraw->SetCooperativeLevel(w, level) != plat::DD_OK) return fail("Init - Failed to set cooperative level.\n");
    // Set before the mode change, so that a failing SetDisplayMode also makes fail give up the
    // exclusive level.
    full_screen_ = true;
    if (ddraw->SetDisplayMode(kWidth, kHeight, 16, 0, 0) != plat::DD_OK)
      return fail("Init - Failed to set display mode.\n");
    d.dwFlags = plat::DDSD_CAPS | plat::DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps =
        plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX | plat::DDSCAPS_3DDEVICE;
    d.dwBackBufferCount = 1;
    if (ddraw->CreateSurface(&d, &front, nullptr) != plat::DD_OK || !front) {
      front = nullptr;
      return fail("Init - Failed to create front buffer.\n");
    }
    // The flip chain was created with its back buffer, so that surface is fetched from the front
    // one rather than created.
    plat::DDSCAPS2 caps{plat::DDSCAPS_BACKBUFFER, 0, 0, 0};
    if (front->GetAttachedSurface(&caps, &back) != plat::DD_OK || !back) {
      back = nullptr;
      return fail("Init - Failed to get D3D interface.\n");
    }
    if (ddraw->QueryDirect3D(&d3d) != plat::DD_OK || !d3d) {
      d3d = nullptr;
      return fail("Init - Failed to get D3D interface.\n");
    }
  } else {
    // 3. A window on the primary driver.
    if (ddraw->SetCooperativeLevel(w, plat::DDSCL_NORMAL | plat::DDSCL_MULTITHREADED) != plat::DD_OK)
      return fail("Init - Failed to set cooperative level.\n");
    d.dwFlags = plat::DDSD_CAPS;
    d.ddsCaps.dwCaps = plat::DDSCAPS_PRIMARYSURFACE;
    if (ddraw->CreateSurface(&d, &front, nullptr) != plat::DD_OK || !front) {
      front = nullptr;
      return fail("Init - Failed to create front buffer.\n");
    }
    plat::DDSURFACEDESC2 mode{};
    mode.dwSize = sizeof mode;
    // The back buffer below names no pixel format and so takes that of the desktop, which must
    // therefore have 16 bits already.
    if (ddraw->GetDisplayMode(&mode) != plat::DD_OK || mode.ddpfPixelFormat.dwRGBBitCount != 16)
      return fail("Init - Desktop isn't in 16 bit mode.\n");
    plat::DDSURFACEDESC2 b{};
    b.dwSize = sizeof b;
    b.dwFlags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
    b.dwWidth = kWidth;
    b.dwHeight = kHeight;
    b.ddsCaps.dwCaps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_3DDEVICE;
    if (ddraw->CreateSurface(&b, &back, nullptr) != plat::DD_OK || !back) {
      back = nullptr;
      return fail("Init - Failed to create back buffer.\n");
    }
    plat::DirectDrawClipper* clipper = nullptr;
    if (ddraw->CreateClipper(0, &clipper, nullptr) != plat::DD_OK || !clipper ||
        clipper->SetHWnd(0, w) != plat::DD_OK || front->SetClipper(clipper) != plat::DD_OK) {
      if (clipper) clipper->Release();
      return fail("Init - Failed to create clipper.\n");
    }
    // The front surface keeps its own reference to the clipper, so this one is no longer needed.
    clipper->Release();
    if (ddraw->QueryDirect3D(&d3d) != plat::DD_OK || !d3d) {
      d3d = nullptr;
      return fail("Init - Failed to get D3D interface.\n");
    }
  }

  // 4. The depth buffer.
  DepthChoice depth;
  if (d3d->EnumZBufferFormats(*info.device_guid, choose_depth, &depth) != plat::DD_OK || !depth.found)
    return fail("Init - Failed to enumerate Z buffer formats.\n");
  plat::DDSURFACEDESC2 z{};
  z.dwSize = sizeof z;
  z.dwFlags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT | plat::DDSD_PIXELFORMAT;
  z.dwWidth = kWidth;
  z.dwHeight = kHeight;
  // Slots 2 and 3 hold the software devices, which render in system memory; the hardware devices
  // need the depth buffer in video memory.
  z.ddsCaps.dwCaps = plat::DDSCAPS_ZBUFFER | (slot >= 2 ? plat::DDSCAPS_SYSTEMMEMORY : plat::DDSCAPS_VIDEOMEMORY);
  z.ddpfPixelFormat = depth.format;
  if (ddraw->CreateSurface(&z, &zbuffer, nullptr) != plat::DD_OK || !zbuffer) {
    zbuffer = nullptr;
    return fail("Init - Failed to create z-buffer.\n");
  }
  // Must come before CreateDevice, because the device takes up the depth buffer attached to its
  // target when it is created.
  if (back->AddAttachedSurface(zbuffer) != plat::DD_OK) return fail("Init - Failed to attach z-buffer to back buffer.\n");

  // 5. The device.
  if (d3d->CreateDevice(*info.device_guid, back, &device, nullptr) != plat::DD_OK || !device) {
    device = nullptr;
    return fail("Init - Failed to create D3D device.\n");
  }

  // 6. The viewport.
  plat::D3DVIEWPORT2 vp{};
  vp.dwSize = sizeof vp;
  vp.dwX = 0, vp.dwY = 0, vp.dwWidth = kWidth, vp.dwHeight = kHeight;
  // The clip volume runs from -1 to 1 across and from 1 at the top down to -1, with depth from 0
  // to 1.
  vp.dvClipX = -1.0f, vp.dvClipY = 1.0f, vp.dvClipWidth = 2.0f, vp.dvClipHeight = 2.0f;
  vp.dvMinZ = 0.0f, vp.dvMaxZ = 1.0f;
  if (d3d->CreateViewport(&viewport, nullptr) != plat::DD_OK || !viewport) {
    viewport = nullptr;
    return fail("Init - Failed to create viewport.\n");
  }
  // The order matters: a viewport has to belong to a device before its values can be set or it can
  // become the current one.
  if (device->AddViewport(viewport) != plat::DD_OK || viewport->SetViewport2(&vp) != plat::DD_OK ||
      device->SetCurrentViewport(viewport) != plat::DD_OK)
    return fail("Init - Failed to create viewport.\n");
  return 1;
}

// The mode and the cooperative level are given back first, while `ddraw` still exists. With the
// table gone, a later Init fails at its first check.
void CD3DRenderer::Shutdown() {
  if (full_screen_ && ddraw) {
    ddraw->RestoreDisplayMode();
    ddraw->SetCooperativeLevel(window, plat::DDSCL_NORMAL | plat::DDSCL_MULTITHREADED);
    ddraw->FlipToGDISurface();
  }
  full_screen_ = false;
  free_devices();
  release_interfaces();
}

uint32_t CD3DRenderer::CheckCaps() {
  plat::D3DDEVICEDESC hardware{}, emulation{};
  // GetCaps requires the sizes to be filled in before the call.
  hardware.dwSize = emulation.dwSize = sizeof(plat::D3DDEVICEDESC);
  if (!device || device->GetCaps(&hardware, &emulation) != plat::DD_OK) return D3DCAPS_MISSING_DESCRIPTION;
  return missing_caps_of(device_description_of(hardware, emulation));
}

plat::HRESULT CD3DRenderer::Clear(bool target, uint32_t colour, bool depth, float depth_value) {
  // Asking for nothing succeeds even with no device open, because this test comes before that of
  // the viewport.
  if (!target && !depth) return 0;
  if (!viewport) return plat::D3DERR_NOCURRENTVIEWPORT;
  const plat::D3DRECT whole{0, 0, kWidth, kHeight};
  plat::DWORD flags = 0;
  if (target) flags |= plat::D3DCLEAR_TARGET;
  if (depth) flags |= plat::D3DCLEAR_ZBUFFER;
  return viewport->Clear2(1, &whole, flags, colour, depth_value, 0);
}

void CD3DRenderer::Present() {
  if (!front || !back) return;
  if (full_screen_) {
    front->Flip(nullptr, plat::DDFLIP_WAIT);
    return;
  }
  // The client rectangle starts at 0, 0, but the front surface is the whole screen, so it is moved
  // to screen coordinates. With the client origin at 100, 50, a 640 x 480 area becomes 100, 50 to
  // 740, 530. A client area of another size stretches the picture.
  plat::RECT client{};
  plat::GetClientRect(window, &client);
  plat::POINT origin{0, 0};
  plat::ClientToScreen(window, &origin);
  client.left += origin.x, client.right += origin.x;
  client.top += origin.y, client.bottom += origin.y;
  const plat::RECT source{0, 0, kWidth, kHeight};
  front->Blt(&client, back, &source, plat::DDBLT_WAIT, nullptr);
}

// On success the caller owns a reference to the surface and one to the texture, and has to release
// both.
int CD3DRenderer::CreateTexture(int width, int height, plat::DirectDrawSurface** surface,
                                plat::Direct3DTexture** texture, bool mips, int min_side) {
  *surface = nullptr;
  *texture = nullptr;
  if (!ddraw) return 0;
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT | plat::DDSD_PIXELFORMAT;
  d.dwWidth = plat::DWORD(width);
  d.dwHeight = plat::DWORD(height);
  d.ddsCaps.dwCaps = plat::DDSCAPS_TEXTURE;
  d.ddsCaps.dwCaps2 = plat::DDSCAPS2_TEXTUREMANAGE;
  const int count = mips ? texture_mip_count(width, height, min_side) : 1;
  if (count != 0) {
    // Without mips wanted a chain of one level; a count of 0 makes a plain texture.
    d.dwFlags |= plat::DDSD_MIPMAPCOUNT;
    // A negative count, from a side that is no power of two, becomes a single level.
    d.dwMipMapCount = plat::DWORD(count < 1 ? 1 : count);
    d.ddsCaps.dwCaps |= plat::DDSCAPS_MIPMAP | plat::DDSCAPS_COMPLEX;
  }
  // The masks give five bits each to red, green and blue and the top bit to alpha.
  d.ddpfPixelFormat = plat::DDPIXELFORMAT{sizeof(plat::DDPIXELFORMAT), plat::DDPF_RGB | plat::DDPF_ALPHAPIXELS, 0, 16,
                                          0x7C00, 0x03E0, 0x001F, 0x8000};
  if (ddraw->CreateSurface(&d, surface, nullptr) != plat::DD_OK || !*surface) {
    *surface = nullptr;
    return 0;
  }
  if ((*surface)->QueryTexture(texture) != plat::DD_OK || !*texture) {
    (*surface)->Release();
    *surface = nullptr;
    *texture = nullptr;
    return 0;
  }
  return 1;
}

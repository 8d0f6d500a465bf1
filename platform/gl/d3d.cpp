// The Direct3D-like objects: machines and their drivers and devices, the device with its states,
// viewports and textures, the recording of calls and the injected failures.
#include "plat/d3d.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <cstdlib>
#include <mutex>

#include "../core/surface_internal.h"
#include "plat/backend.h"
#include "gl_context.h"
#include "rasteriser.h"

namespace plat {

// Names of the three device kinds. Machines put them on their devices, EnumDevices() passes them
// to the application, and CreateDevice() finds the device again by comparing them.
const GUID IID_IDirect3DHALDevice = {0x6f7e0001, 0x0de1, 0x4a70, {0x9a, 0x01, 0x48, 0x41, 0x4c, 0x00, 0x00, 0x01}};
const GUID IID_IDirect3DRGBDevice = {0x6f7e0002, 0x0de1, 0x4a70, {0x9a, 0x01, 0x52, 0x47, 0x42, 0x00, 0x00, 0x02}};
const GUID IID_IDirect3DRefDevice = {0x6f7e0003, 0x0de1, 0x4a70, {0x9a, 0x01, 0x52, 0x45, 0x46, 0x00, 0x00, 0x03}};

namespace {

// ---- failures and live objects ----

struct Failure {
  std::string call;
  // Matching calls left, the failing one included: 1 makes the next call fail.
  int remaining;
  HRESULT result;
};

// These tables stay for the life of the process: objects released during static destruction
// still find them.
std::mutex& failures_mutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}
std::vector<Failure>& failures() {
  static std::vector<Failure>& f = *new std::vector<Failure>;
  return f;
}
// Atomic because it is changed without a lock by count_object().
std::atomic<int> live_objects{0};

// ---- recording ----

int record_override = -1;  // -1: by the machine
std::vector<D3DCall>& calls() {
  static std::vector<D3DCall>& c = *new std::vector<D3DCall>;
  return c;
}

// ---- machines ----

std::shared_ptr<const detail::MachineState>& described_machine() {
  // Null means that no machine is described and the real one applies.
  static std::shared_ptr<const detail::MachineState> m;
  return m;
}

const std::shared_ptr<const detail::MachineState>& real_state() {
  static const std::shared_ptr<const detail::MachineState> s = std::make_shared<detail::MachineState>();
  return s;
}

// The drivers of a machine (the real one is probed on first use).
const D3DMachine& machine_of(const detail::MachineState& state) {
  // A described machine is read from the state itself, so d3d_real_machine(), and with it the EGL
  // probe, is not touched.
  return state.described ? state.machine : d3d_real_machine();
}

// Null when the index fits no driver, such as the -1 of driver_index(). The pointer leads into the
// machine's own table, which lives as long as the object's machine state.
const D3DMachineDriver* driver_of(const DirectDraw::Impl& dd) {
  const D3DMachine& m = machine_of(*dd.machine);
  return dd.driver >= 0 && dd.driver < int(m.drivers.size()) ? &m.drivers[size_t(dd.driver)] : nullptr;
}

const D3DMachineDevice* device_of(const D3DMachineDriver& driver, const GUID& guid) {
  for (const D3DMachineDevice& d : driver.devices)
    if (d.guid == guid) return &d;
  return nullptr;
}

// With `filled` false just dwSize is set, which tells the application that this side is not
// offered. Callers ask for two descriptions with opposite flags, so a hardware device fills the
// first and a software device the second.
D3DDEVICEDESC describe(const D3DMachineDevice& d, bool filled) {
  D3DDEVICEDESC desc{};
  desc.dwSize = sizeof desc;
  if (!filled) return desc;
  desc.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRICAPS;
  desc.dwColorModel = 2;  // RGB
  desc.dwDevCaps = d.dev_caps;
  // Triangles and lines get the same capabilities.
  for (D3DPRIMCAPS* caps : {&desc.dpcTriCaps, &desc.dpcLineCaps}) {
    caps->dwSize = sizeof *caps;
    caps->dwSrcBlendCaps = d.src_blend_caps;
    caps->dwDestBlendCaps = d.dest_blend_caps;
    caps->dwTextureCaps = d.texture_caps;
    caps->dwZCmpCaps = 0xFF;
    caps->dwTextureFilterCaps = 0x3F;
    caps->dwTextureBlendCaps = 0xFF;
    caps->dwTextureAddressCaps = 0x7;
  }
  desc.dwDeviceRenderBitDepth = 0x400;  // 16 bits
  desc.dwDeviceZBufferBitDepth = 0x400 | 0x200 | 0x100;
  desc.dwMinTextureWidth = d.min_texture_width;
  desc.dwMinTextureHeight = d.min_texture_height;
  desc.dwMaxTextureWidth = d.max_texture_width;
  desc.dwMaxTextureHeight = d.max_texture_height;
  return desc;
}

// An explicit d3d_record() wins in both directions; without one, calls on a described machine are
// recorded and calls on the real one are not.
bool recording(const detail::MachineState& m) { return record_override >= 0 ? record_override != 0 : m.described; }

D3DCall call_of(const char* name, DWORD a = 0, DWORD b = 0, DWORD c = 0) {
  D3DCall call;
  call.name = name;
  call.a = a, call.b = b, call.c = c;
  return call;
}

void record(const detail::MachineState& m, D3DCall call) {
  if (recording(m)) calls().push_back(std::move(call));
}

// DD_OK is zero, so callers can write `if (HRESULT r = ...) return r;` and go on when nothing is
// injected. An injected DD_OK is used up without making the call fail.
HRESULT fail_if_injected(const char* call) {
  HRESULT r = DD_OK;
  return detail::injected_failure(call, &r) ? r : DD_OK;
}

}  // namespace

// ---- detail ----

namespace detail {

// Callers get a shared pointer and keep it, so objects made on one machine stay with it after
// set_d3d_machine() installs another.
std::shared_ptr<const MachineState> current_machine() {
  const auto& d = described_machine();
  return d ? d : real_state();
}

// Turns the GUID from enumeration into an index: on the typical machine the card's GUID gives 1.
// The primary driver is left out of the search because it is chosen by a null GUID; an unknown
// GUID gives -1.
int driver_index(const MachineState& machine, const GUID* guid) {
  if (!guid) return 0;  // the display's driver is always the first
  const D3DMachine& m = machine_of(machine);
  for (size_t i = 0; i < m.drivers.size(); ++i)
    if (!m.drivers[i].primary && m.drivers[i].guid == *guid) return int(i);
  return -1;
}

// Counts one call of this name. With nth 2 the first call lowers the count to 1 and passes, and
// the second reaches 0, fails and removes the entry. An entry that fires ends the loop, so later
// entries for the same name do not count that call.
bool injected_failure(const char* call, HRESULT* result) {
  std::lock_guard lock(failures_mutex());
  auto& list = failures();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->call != call) continue;
    if (--it->remaining > 0) continue;
    *result = it->result;
    list.erase(it);
    return true;
  }
  return false;
}

void count_object(int delta) { live_objects += delta; }

}  // namespace detail

void inject_dx_failure(const char* call, int nth, HRESULT result) {
  std::lock_guard lock(failures_mutex());
  // Zero and negative values are raised to 1, so they hit the next call.
  failures().push_back({call, std::max(nth, 1), result});
}

void clear_dx_failures() {
  std::lock_guard lock(failures_mutex());
  failures().clear();
}

int live_dx_objects() { return live_objects.load(); }

// Either value replaces the rule by machine for the rest of the process; no function here sets it
// back to -1.
void d3d_record(bool on) { record_override = on ? 1 : 0; }
// A reference to the live list: later calls append to it and d3d_clear_calls() empties it, so copy
// it to keep a snapshot.
const std::vector<D3DCall>& d3d_calls() { return calls(); }
void d3d_clear_calls() { calls().clear(); }

// ---- machines ----

DDPIXELFORMAT d3d_zbuffer_format(int bits, int stencil) {
  DDPIXELFORMAT f{};
  f.dwSize = sizeof f;
  f.dwFlags = DDPF_ZBUFFER | (stencil ? DDPF_STENCILBUFFER : 0);
  f.dwRGBBitCount = static_cast<DWORD>(bits);
  // A depth format reuses the colour mask fields: red holds the number of stencil bits, green the
  // depth mask and blue the stencil mask.
  f.dwRBitMask = static_cast<DWORD>(stencil);
  const int depth = bits - stencil;
  // Depth lies above the stencil: 32 bits with 8 of stencil give 0xFFFFFF00 and 0xFF. A full
  // 32-bit depth has its own case, since shifting a 32-bit value by 32 is undefined.
  f.dwGBitMask = depth >= 32 ? 0xFFFFFFFFu : ((1u << depth) - 1) << stencil;
  f.dwBBitMask = stencil ? (1u << stencil) - 1 : 0;
  return f;
}

// A described machine with two drivers: the display with three devices and an add-on card with
// one. The display must come first, because driver_index() maps a null GUID to index 0.
D3DMachine d3d_typical_machine() {
  D3DMachine m;
  D3DMachineDriver display;
  display.primary = true;
  display.name = "display";
  display.description = "Primary Display Driver";
  display.identifier = "Display Adapter";
  display.video_memory = 8u << 20;
  D3DMachineDevice hal;
  hal.guid = IID_IDirect3DHALDevice;
  hal.name = "Direct3D HAL";
  hal.description = "Direct3D HAL";
  hal.zbuffer_formats = {d3d_zbuffer_format(32, 8), d3d_zbuffer_format(16, 0), d3d_zbuffer_format(24, 0)};
  // Copied after the depth formats are set, so the software devices inherit them and the default
  // capabilities, and differ just in what is assigned below. The card's device is made the same
  // way.
  D3DMachineDevice rgb = hal;
  rgb.guid = IID_IDirect3DRGBDevice;
  rgb.name = "RGB Emulation";
  rgb.description = "Microsoft Direct3D RGB Software Emulation";
  rgb.hardware = false;
  D3DMachineDevice ref = rgb;
  ref.guid = IID_IDirect3DRefDevice;
  ref.name = "Reference Rasterizer";
  ref.description = "Microsoft Reference Rasterizer";
  display.devices = {hal, rgb, ref};
  D3DMachineDriver card;
  card.primary = false;
  card.guid = {0x6f7e0101, 0x0de1, 0x4a70, {0x9a, 0x02, 0x43, 0x41, 0x52, 0x44, 0x00, 0x01}};
  card.name = "card";
  card.description = "3D Accelerator";
  card.identifier = "Add-on 3D Card";
  card.video_memory = 4u << 20;
  D3DMachineDevice card_hal = hal;
  card_hal.description = "3D Accelerator HAL";
  card.devices = {card_hal};
  m.drivers = {display, card};
  return m;
}

const D3DMachine& d3d_real_machine() {
  // Built on first use and kept, so later changes in the environment or the backend do not alter
  // the list of drivers and devices.
  static const D3DMachine machine = [] {
    D3DMachine m;
    D3DMachineDriver display;
    display.primary = true;
    display.name = "display";
    display.description = "Primary Display Driver";
    display.identifier = "OpenGL 3.3";
    display.video_memory = 64u << 20;
    const detail::EglProbe& probe = detail::egl_probe();
    // One object is reused for the devices below; push_back() copies it, so each step changes the
    // fields that differ from the device before.
    D3DMachineDevice device;
    device.zbuffer_formats = {d3d_zbuffer_format(16, 0), d3d_zbuffer_format(32, 8)};
    // Hardware and software are tested separately. With neither, the display driver stays in the
    // list without devices, and CreateDevice() finds nothing to match.
    if (probe.hardware) {
      device.guid = IID_IDirect3DHALDevice;
      device.name = "Direct3D HAL";
      device.description = "OpenGL on the display's device";
      device.hardware = true;
      display.devices.push_back(device);
    }
    if (probe.software) {
      device.guid = IID_IDirect3DRGBDevice;
      device.name = "RGB Emulation";
      device.description = "OpenGL on Mesa's software rasteriser";
      device.hardware = false;
      display.devices.push_back(device);
    }
    m.drivers.push_back(display);
    // The headless backend has no second 3D card, yet the game's mode for one (its own cursor
    // drawn by the asynchronous mouse) must be reachable in scripted runs: it offers an add-on
    // card's hardware device (slot 1) that draws on Mesa's software rasteriser.
    // Only scripted runs (ORV_SCRIPT) see it, so the display tests meet the machine as it is.
    if (probe.software && std::strcmp(backend_name(), "headless") == 0 && std::getenv("ORV_SCRIPT")) {
      D3DMachineDriver card;
      card.primary = false;
      card.guid = {0x6f7e0102, 0x0de1, 0x4a70, {0x9a, 0x02, 0x48, 0x45, 0x41, 0x44, 0x00, 0x01}};
      card.name = "card";
      card.description = "Headless 3D Card";
      card.identifier = "OpenGL 3.3 (software)";
      card.video_memory = 16u << 20;
      device.guid = IID_IDirect3DHALDevice;
      device.name = "Direct3D HAL";
      device.description = "OpenGL on Mesa's software rasteriser (add-on card)";
      device.hardware = true;
      // The device reports itself as hardware, while this flag makes CreateDevice() ask for the
      // software rasteriser. It is set after the display's devices have been copied, so they do
      // not carry it.
      device.software_rasteriser = true;
      card.devices.push_back(device);
      m.drivers.push_back(card);
    }
    return m;
  }();
  return machine;
}

void set_d3d_machine(const D3DMachine* machine) {
  if (!machine) {
    described_machine().reset();
    return;
  }
  // A new state is made instead of changing the old one, which existing objects may still hold.
  // The description is copied, so the caller's may go away after the call.
  auto state = std::make_shared<detail::MachineState>();
  state->machine = *machine;
  state->described = true;
  described_machine() = std::move(state);
}

bool d3d_rendering_available(std::string* why) {
  const detail::EglProbe& p = detail::egl_probe();
  if (p.software || p.hardware) return true;
  // The reason is written on failure alone; on success `why` is left untouched.
  if (why) *why = p.why;
  return false;
}

// ---- DirectDraw's 3D side ----

using Access = DirectDrawAccess;

HRESULT DirectDrawEnumerate(LPDDENUMCALLBACK callback, void* context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  // Held through the loop, so a callback that installs another machine does not free the drivers
  // being walked.
  std::shared_ptr<const detail::MachineState> state = detail::current_machine();
  const D3DMachine& m = machine_of(*state);
  for (const D3DMachineDriver& d : m.drivers) {
    // The callback takes a pointer to a writable GUID, so it gets a copy. The primary driver is
    // passed as null, the value that driver_index() turns back into index 0.
    GUID guid = d.guid;
    if (callback(d.primary ? nullptr : &guid, d.description.c_str(), d.name.c_str(), context) == DDENUMRET_CANCEL)
      break;
  }
  return DD_OK;
}

// The newer interface is this same object with one more reference, which the caller has to
// release. `out` is null after an injected failure.
HRESULT DirectDraw::QueryDirectDraw4(DirectDraw** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (HRESULT r = fail_if_injected("QueryDirectDraw4")) return r;
  AddRef();
  *out = this;
  return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER* identifier, DWORD) {
  if (!identifier) return DDERR_INVALIDPARAMS;
  if (HRESULT r = fail_if_injected("GetDeviceIdentifier")) return r;
  const D3DMachineDriver* d = driver_of(*impl_);
  // A driver can be described as having no readable identifier, which lets a caller's fallback be
  // exercised.
  if (!d || !d->identifier_readable) return DDERR_UNSUPPORTED;
  *identifier = DDDEVICEIDENTIFIER{};
  std::snprintf(identifier->szDriver, sizeof identifier->szDriver, "%s", d->name.c_str());
  // The text comes from the driver's `identifier`, not from the `description` shown in
  // enumeration. snprintf() cuts long text to fit and ends it with a zero.
  std::snprintf(identifier->szDescription, sizeof identifier->szDescription, "%s", d->identifier.c_str());
  identifier->guidDeviceIdentifier = d->guid;
  return DD_OK;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD, DDSURFACEDESC2* filter, void* context, LPDDENUMMODESCALLBACK2 callback) {
  if (!callback) return DDERR_INVALIDPARAMS;
  const D3DMachineDriver* d = driver_of(*impl_);
  struct Mode {
    DWORD w, h, bits;
  };
  std::vector<Mode> modes = {{640, 480, 32}, {800, 600, 16}, {1024, 768, 32}};
  // 640x480 at 16 bits goes to the front of the list. It is left out when the driver is known and
  // lacks it.
  if (!d || d->has_640x480x16) modes.insert(modes.begin(), Mode{640, 480, 16});
  for (const Mode& mode : modes) {
    // A filter field counts if its flag is set, and the pixel format is compared by bit count
    // alone. A null filter passes all modes.
    if (filter) {
      if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != mode.w) continue;
      if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != mode.h) continue;
      if ((filter->dwFlags & DDSD_PIXELFORMAT) && filter->ddpfPixelFormat.dwRGBBitCount != mode.bits) continue;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = mode.w;
    desc.dwHeight = mode.h;
    // Bytes in a row: 640 pixels at 16 bits make 1280.
    desc.lPitch = LONG(mode.w * mode.bits / 8);
    desc.ddpfPixelFormat = desktop_pixel_format();
    desc.ddpfPixelFormat.dwRGBBitCount = mode.bits;
    if (callback(&desc, context) == D3DENUMRET_CANCEL) break;
  }
  return DD_OK;
}

// Gives the code of this layer one way to construct the 3D objects and to reach their inner state.
struct Direct3DAccess {
  static Direct3D* make_d3d(DirectDraw* owner) { return new Direct3D(owner); }
  static Direct3DDevice* make_device() { return new Direct3DDevice(); }
  static Direct3DViewport* make_viewport() { return new Direct3DViewport(); }
  static Direct3DTexture* make_texture(DirectDrawSurface* s) { return new Direct3DTexture(s); }
  static DirectDraw* owner(Direct3D* d) { return d->owner_; }
  static Direct3DDevice::Impl& of(Direct3DDevice* d) { return *d->impl_; }
};

HRESULT DirectDraw::QueryDirect3D(Direct3D** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (HRESULT r = fail_if_injected("QueryDirect3D")) return r;
  *out = Direct3DAccess::make_d3d(this);
  return DD_OK;
}

HRESULT DirectDrawSurface::QueryTexture(Direct3DTexture** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (HRESULT r = fail_if_injected("QueryTexture")) return r;
  // Surfaces created without the texture capability have no texture interface.
  if (!(impl_->caps & DDSCAPS_TEXTURE)) return E_NOINTERFACE;
  *out = Direct3DAccess::make_texture(this);
  return DD_OK;
}

// ---- texture ----

Direct3DTexture::Direct3DTexture(DirectDrawSurface* surface) : surface_(surface) { surface_->AddRef(); }

Direct3DTexture::~Direct3DTexture() {
  // Must come before the release: the serial is read from the surface, which may be gone
  // afterwards. The serial names the texture to be forgotten.
  detail::forget_texture(detail::surface_serial(surface_));
  surface_->Release();
}

namespace detail {
uint64_t surface_serial(DirectDrawSurface* surface) { return surface ? Access::of(surface).serial : 0; }
}  // namespace detail

// ---- Direct3D ----

Direct3D::Direct3D(DirectDraw* owner) : owner_(owner) { owner_->AddRef(); }
Direct3D::~Direct3D() { owner_->Release(); }

// Each device is described twice, once per side, and one of the two carries nothing but its size.
// Without a driver the call succeeds and the callback is not run.
HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  const D3DMachineDriver* d = driver_of(Access::of(owner_));
  if (!d) return DD_OK;
  for (const D3DMachineDevice& device : d->devices) {
    GUID guid = device.guid;
    D3DDEVICEDESC hardware = describe(device, device.hardware), emulation = describe(device, !device.hardware);
    if (callback(&guid, device.description.c_str(), device.name.c_str(), &hardware, &emulation, context) ==
        D3DENUMRET_CANCEL)
      break;
  }
  return DD_OK;
}

HRESULT Direct3D::EnumZBufferFormats(const GUID& device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  if (HRESULT r = fail_if_injected("EnumZBufferFormats")) return r;
  const D3DMachineDriver* d = driver_of(Access::of(owner_));
  const D3DMachineDevice* dev = d ? device_of(*d, device) : nullptr;
  if (!dev) return DDERR_INVALIDPARAMS;
  // The format is taken by value, so a callback that writes to it does not change the machine's
  // table.
  for (DDPIXELFORMAT f : dev->zbuffer_formats)
    if (callback(&f, context) == D3DENUMRET_CANCEL) break;
  return DD_OK;
}

struct Direct3DDevice::Impl {
  Direct3D* d3d = nullptr;             // one reference
  DirectDrawSurface* target = nullptr; // one reference
  // The machine at creation; recording is judged by it even if another machine has been installed
  // since.
  std::shared_ptr<const detail::MachineState> machine;
  D3DMachineDevice description;
  detail::DeviceState state;
  std::vector<Direct3DViewport*> viewports;  // one reference each
  // Holds no reference of its own. SetCurrentViewport() accepts a viewport of this device alone,
  // and the list above keeps that one alive.
  Direct3DViewport* current = nullptr;
  bool in_scene = false;
  // Works on the target, so it has to be destroyed before the target is released.
  std::unique_ptr<detail::Rasteriser> raster;
};

namespace {

// Writes the starting values of a new device. Depth testing starts on if the target had a z-buffer
// attached when the device was created; attaching one later does not change this state.
void default_states(detail::DeviceState& s, bool depth) {
  s.render[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
  s.render[D3DRENDERSTATE_ZENABLE] = depth ? D3DZB_TRUE : D3DZB_FALSE;
  s.render[D3DRENDERSTATE_FILLMODE] = 3;
  s.render[D3DRENDERSTATE_SHADEMODE] = 2;
  s.render[D3DRENDERSTATE_ZWRITEENABLE] = 1;
  s.render[D3DRENDERSTATE_LASTPIXEL] = 1;
  // One and zero replace the old pixel by the new one, so drawing is opaque until these are
  // changed.
  s.render[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  s.render[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
  s.render[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
  s.render[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
  s.render[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
  s.render[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFFu;
  s.render[D3DRENDERSTATE_FOGTABLEMODE] = D3DFOG_NONE;
  for (DWORD stage = 0; stage < kD3DTextureStages; ++stage) {
    DWORD* t = s.stage[stage];
    // Stage 0 multiplies the texture with the current colour and the later stages are off, so a
    // single texture is used until the application enables more.
    t[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Stage n reads texture coordinate set n.
    t[D3DTSS_TEXCOORDINDEX] = stage;
    t[D3DTSS_ADDRESS] = t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    t[D3DTSS_MINFILTER] = D3DTFN_POINT;
    t[D3DTSS_MIPFILTER] = D3DTFP_NONE;
  }
}

}  // namespace

HRESULT Direct3D::CreateDevice(const GUID& guid, DirectDrawSurface* target, Direct3DDevice** out, void*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!target) return DDERR_INVALIDPARAMS;
  if (HRESULT r = fail_if_injected("CreateDevice")) return r;
  DirectDraw::Impl& dd = Access::of(owner_);
  const D3DMachineDriver* driver = driver_of(dd);
  const D3DMachineDevice* device = driver ? device_of(*driver, guid) : nullptr;
  if (!device) return DDERR_INVALIDPARAMS;
  DirectDrawSurface::Impl& t = Access::of(target);
  // The surface must have been created as a 3D target.
  if (!(t.caps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
  // A device without hardware works with a z-buffer in system memory alone; one elsewhere is
  // refused before anything is built.
  if (t.zbuffer && !device->hardware && !(Access::of(t.zbuffer).caps & DDSCAPS_SYSTEMMEMORY))
    return D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY;
  // Made before the device, so a rasteriser that cannot start returns an error with no device to
  // destroy and no references to give back.
  std::unique_ptr<detail::Rasteriser> raster;
  if (dd.machine->described) {
    raster = detail::make_memory_rasteriser(target);
  } else {
    std::string error;
    // Software is requested for a device without hardware, and for one that calls itself hardware
    // but has software_rasteriser set, such as the headless card.
    raster = detail::make_gl_rasteriser(target, !device->hardware || device->software_rasteriser, &error);
    if (!raster) return DDERR_GENERIC;
  }
  Direct3DDevice* d = Direct3DAccess::make_device();
  Direct3DDevice::Impl& i = Direct3DAccess::of(d);
  // The device holds a reference to this object and one to the target; its destructor gives both
  // back.
  AddRef();
  i.d3d = this;
  target->AddRef();
  i.target = target;
  i.machine = dd.machine;
  i.description = *device;
  i.raster = std::move(raster);
  default_states(i.state, t.zbuffer != nullptr);
  *out = d;
  return DD_OK;
}

HRESULT Direct3D::CreateViewport(Direct3DViewport** out, void*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (HRESULT r = fail_if_injected("CreateViewport")) return r;
  *out = Direct3DAccess::make_viewport();
  return DD_OK;
}

// ---- device ----

Direct3DDevice::Direct3DDevice() : impl_(new Impl) {}

Direct3DDevice::~Direct3DDevice() {
  impl_->raster.reset();  // leaves the last picture in the target's memory
  // Releases the references taken by SetTexture().
  for (Direct3DTexture*& t : impl_->state.textures)
    if (t) t->Release(), t = nullptr;
  for (Direct3DViewport* v : impl_->viewports) {
    // The application may still hold the viewport. With device_ null, its SetViewport2() and
    // Clear2() then return an error instead of reaching a deleted device.
    v->device_ = nullptr;
    v->Release();
  }
  if (impl_->target) impl_->target->Release();
  if (impl_->d3d) impl_->d3d->Release();
  delete impl_;
}

HRESULT Direct3DDevice::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) {
  if (!hardware && !emulation) return DDERR_INVALIDPARAMS;
  // The injection name is "GetCaps3D", unlike the method's own name.
  if (HRESULT r = fail_if_injected("GetCaps3D")) return r;
  const D3DMachineDevice& d = impl_->description;
  if (hardware) *hardware = describe(d, d.hardware);
  if (emulation) *emulation = describe(d, !d.hardware);
  return DD_OK;
}

// A viewport belongs to one device at a time, so adding it a second time fails, even to the same
// device. The device keeps a reference until it is destroyed.
HRESULT Direct3DDevice::AddViewport(Direct3DViewport* viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  if (HRESULT r = fail_if_injected("AddViewport")) return r;
  if (viewport->device_) return DDERR_INVALIDPARAMS;
  viewport->AddRef();
  viewport->device_ = this;
  impl_->viewports.push_back(viewport);
  return DD_OK;
}

HRESULT Direct3DDevice::SetCurrentViewport(Direct3DViewport* viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  if (HRESULT r = fail_if_injected("SetCurrentViewport")) return r;
  // The order is AddViewport(), SetViewport2(), then this call: the viewport must be attached here
  // and have its rectangle.
  if (viewport->device_ != this || !viewport->set_) return DDERR_INVALIDPARAMS;
  impl_->current = viewport;
  return DD_OK;
}

// Scenes do not nest: a second BeginScene() without EndScene() is an error and leaves the open
// scene as it was. DrawPrimitive() needs an open scene, while Clear2() does not ask for one.
HRESULT Direct3DDevice::BeginScene() {
  if (impl_->in_scene) return D3DERR_SCENE_IN_SCENE;
  impl_->in_scene = true;
  record(*impl_->machine, call_of("BeginScene"));
  return DD_OK;
}

HRESULT Direct3DDevice::EndScene() {
  if (!impl_->in_scene) return D3DERR_SCENE_NOT_IN_SCENE;
  impl_->in_scene = false;
  // Reached once for a scene that was really open.
  impl_->raster->end_scene();
  record(*impl_->machine, call_of("EndScene"));
  return DD_OK;
}

HRESULT Direct3DDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= kD3DRenderStateCount) return DDERR_INVALIDPARAMS;
  if (HRESULT r = fail_if_injected("SetRenderState")) return r;
  impl_->state.render[state] = value;
  // The older single address state also sets both directions of stage 0, which keeps the two ways
  // of setting it in step.
  if (state == D3DRENDERSTATE_TEXTUREADDRESS)
    impl_->state.stage[0][D3DTSS_ADDRESSU] = impl_->state.stage[0][D3DTSS_ADDRESSV] = value;
  record(*impl_->machine, call_of("SetRenderState", state, value));
  return DD_OK;
}

HRESULT Direct3DDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= kD3DRenderStateCount || !value) return DDERR_INVALIDPARAMS;
  *value = impl_->state.render[state];
  return DD_OK;
}

HRESULT Direct3DDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  if (stage >= kD3DTextureStages || state >= kD3DTextureStageStateCount) return DDERR_INVALIDPARAMS;
  DWORD* t = impl_->state.stage[stage];
  t[state] = value;
  // Setting the combined state overwrites U and V; a later change to one of them affects that
  // direction alone.
  if (state == D3DTSS_ADDRESS) t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = value;
  record(*impl_->machine, call_of("SetTextureStageState", stage, state, value));
  return DD_OK;
}

HRESULT Direct3DDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
  if (stage >= kD3DTextureStages || state >= kD3DTextureStageStateCount || !value) return DDERR_INVALIDPARAMS;
  *value = impl_->state.stage[stage][state];
  return DD_OK;
}

HRESULT Direct3DDevice::SetTexture(DWORD stage, Direct3DTexture* texture) {
  if (stage >= kD3DTextureStages) return DDERR_INVALIDPARAMS;
  Direct3DTexture*& slot = impl_->state.textures[stage];
  // The new texture gains its reference before the old one loses its own. If both are the same
  // object, releasing first could destroy it. A null texture empties the stage.
  if (texture) texture->AddRef();
  if (slot) slot->Release();
  slot = texture;
  D3DCall call = call_of("SetTexture", stage);
  call.texture = texture;
  record(*impl_->machine, std::move(call));
  return DD_OK;
}

HRESULT Direct3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD count,
                                      DWORD flags) {
  // Vertices must already be transformed and lit; the rest of the code reads the data as
  // D3DTLVERTEX.
  if (fvf != D3DFVF_TLVERTEX) return D3DERR_INVALIDVERTEXFORMAT;
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDPRIMITIVETYPE;
  // Null vertices are accepted with a count of zero.
  if (!vertices && count) return DDERR_INVALIDPARAMS;
  if (!impl_->in_scene) return D3DERR_SCENE_NOT_IN_SCENE;
  if (HRESULT r = fail_if_injected("DrawPrimitive")) return r;
  const auto* v = static_cast<const D3DTLVERTEX*>(vertices);
  // Asked here rather than left to record(), so the vertices are copied just when recording is on.
  // The copy keeps the values after the caller reuses its buffer.
  if (recording(*impl_->machine)) {
    D3DCall call = call_of("DrawPrimitive", type, flags);
    call.texture = impl_->state.textures[0];
    call.vertices.assign(v, v + count);
    calls().push_back(std::move(call));
  }
  impl_->raster->draw(impl_->state, type, v, count, flags);
  return DD_OK;
}

// ---- viewport ----

Direct3DViewport::~Direct3DViewport() = default;

HRESULT Direct3DViewport::SetViewport2(const D3DVIEWPORT2* viewport) {
  if (!viewport || viewport->dwSize != sizeof(D3DVIEWPORT2)) return DDERR_INVALIDPARAMS;
  if (HRESULT r = fail_if_injected("SetViewport2")) return r;
  // The viewport has to be added to a device first, since that device's machine decides about
  // recording.
  if (!device_) return D3DERR_NOCURRENTVIEWPORT;
  data_ = *viewport;
  set_ = true;
  D3DCall call = call_of("SetViewport", viewport->dwX, viewport->dwY, viewport->dwWidth);
  // The recorded call has three integer slots, taken by x, y and width, so the height travels in
  // z.
  call.z = float(viewport->dwHeight);
  record(*Direct3DAccess::of(device_).machine, std::move(call));
  return DD_OK;
}

HRESULT Direct3DViewport::GetViewport2(D3DVIEWPORT2* viewport) {
  if (!viewport || !set_) return DDERR_INVALIDPARAMS;
  *viewport = data_;
  return DD_OK;
}

// Clears rectangles in target coordinates, cut to the viewport and the surface. The call is
// recorded even when nothing is left to clear.
HRESULT Direct3DViewport::Clear2(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z,
                                 DWORD) {
  if (!device_ || !set_) return D3DERR_NOCURRENTVIEWPORT;
  Direct3DDevice::Impl& d = Direct3DAccess::of(device_);
  const DirectDrawSurface::Impl& t = Access::of(d.target);
  const D3DRECT whole{LONG(data_.dwX), LONG(data_.dwY), LONG(data_.dwX + data_.dwWidth),
                      LONG(data_.dwY + data_.dwHeight)};
  std::vector<D3DRECT> clipped;
  auto add = [&](const D3DRECT& r) {
    // With viewport and target both 640x480 at the origin, the rectangle (-10, 10, 50, 500)
    // becomes (0, 10, 50, 480).
    D3DRECT c{std::max({r.x1, whole.x1, LONG(0)}), std::max({r.y1, whole.y1, LONG(0)}),
              std::min({r.x2, whole.x2, LONG(t.width)}), std::min({r.y2, whole.y2, LONG(t.height)})};
    // Empty and inverted rectangles are dropped, so the rasteriser gets real areas inside the
    // target and needs no bounds check.
    if (c.x1 < c.x2 && c.y1 < c.y2) clipped.push_back(c);
  };
  // No rectangles means the whole viewport.
  if (!rects || count == 0) add(whole);
  else
    for (DWORD i = 0; i < count; ++i) add(rects[i]);
  D3DCall call = call_of("Clear", flags, colour);
  call.z = z;
  record(*d.machine, std::move(call));
  if (!clipped.empty() && (flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)))
    d.raster->clear(clipped.data(), DWORD(clipped.size()), flags, colour, z);
  return DD_OK;
}

// ---- the memory rasteriser ----

namespace detail {

namespace {

// The rasteriser of described machines. It needs no OpenGL: clears write to the surface's memory,
// and draws leave no pixels, so their effect is seen in the recorded calls.
class MemoryRasteriser : public Rasteriser {
 public:
  explicit MemoryRasteriser(DirectDrawSurface* target) : target_(target) {}
  void clear(const D3DRECT* rects, DWORD count, DWORD flags, D3DCOLOR colour, float) override {
    if (!(flags & D3DCLEAR_TARGET)) return;
    DirectDrawSurface::Impl& t = Access::of(target_);
    // A lost or locked surface is left as it is.
    if (t.lost || t.locked) return;
    // Fits an 8-bit channel into its mask. For mask 0x07E0 and value 0xFF, low is 5 and width 6,
    // so 0xFF >> 2 is 63 and 63 << 5 is 0x07E0. A zero mask returns early, because the search for
    // its lowest bit would not end.
    auto channel = [&](uint32_t mask, uint32_t value8) -> uint32_t {
      if (!mask) return 0;
      int low = 0, width = 0;
      while (!((mask >> low) & 1)) ++low;
      while (low + width < 32 && ((mask >> (low + width)) & 1)) ++width;
      const uint32_t v = width >= 8 ? value8 << (width - 8) : value8 >> (8 - width);
      return (v << low) & mask;
    };
    const uint32_t pixel = channel(t.format.dwRBitMask, (colour >> 16) & 0xFF) |
                           channel(t.format.dwGBitMask, (colour >> 8) & 0xFF) |
                           channel(t.format.dwBBitMask, colour & 0xFF) |
                           channel(t.format.dwRGBAlphaBitMask, colour >> 24);
    for (DWORD r = 0; r < count; ++r)
      for (LONG y = rects[r].y1; y < rects[r].y2; ++y)
        for (LONG x = rects[r].x1; x < rects[r].x2; ++x) {
          uint8_t* p = t.at(x, y);
          // Pixels of two and four bytes are written, with memcpy() so that alignment does not
          // matter; other sizes stay unchanged.
          if (t.bytes == 2) {
            const auto v = static_cast<uint16_t>(pixel);
            std::memcpy(p, &v, 2);
          } else if (t.bytes == 4) {
            std::memcpy(p, &pixel, 4);
          }
        }
    // Called once after all rectangles, when the pixels are complete.
    t.written();
  }
  void draw(const DeviceState&, D3DPRIMITIVETYPE, const D3DTLVERTEX*, DWORD, DWORD) override {}

 private:
  // Holds no reference. The device owns one and destroys its rasteriser before releasing it.
  DirectDrawSurface* target_;
};

}  // namespace

std::unique_ptr<Rasteriser> make_memory_rasteriser(DirectDrawSurface* target) {
  return std::make_unique<MemoryRasteriser>(target);
}

}  // namespace detail

}  // namespace plat

// A Direct3D-like 3D device over the DirectDraw-like surfaces (plat/surface.h): drivers and their
// devices, the 640 x 480 x 16 display mode, depth-buffer formats, devices that render into a
// 3D-capable surface, viewports with their clears, scenes, render and texture-stage states,
// managed 16-bit textures with mip levels, and triangle fans, lists and strips, line lists and
// point lists of transformed, lit vertices. Owned by the platform's 3D layer; the display's
// Direct3D renderer and hardware polygon drawing use it.
//
// The machine: the drivers and devices that enumerate. By default the real one:
// - the primary display driver (null identifier) with an accelerated device "Direct3D HAL" when
//   EGL finds a hardware device, and the software device "RGB Emulation" (Mesa's llvmpipe) when
//   OpenGL 3.3 can be made at all; no "Reference Rasterizer";
// - these devices render with OpenGL 3.3: on an EGL surfaceless context (tests, headless runs), or
//   on an SDL GL context of the game window under the SDL2 backend (which then shows every
//   presented frame through GL). D3D pixel centres, w = 1 / rhw, z 0..1 (clamped, not clipped,
//   for D3DDP_DONOTCLIP), fog = mix(fog colour, colour, specular alpha). The render target keeps
//   its picture in GL; a lock, blit or flip of the surface reads it back into the surface's
//   16-bit format first, and processor writes go back to GL before the next clear or draw.
// Tests install a described machine (set_d3d_machine): its devices record what they are asked
// (d3d_calls), and clear the render target's memory, without drawing; calls can be made to fail
// (inject_dx_failure) and surfaces to be lost (InjectLoss).
//
// Objects are counted references as in plat/surface.h. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "plat/surface.h"

namespace plat {

// Device identifiers of the software devices and the accelerated device of this layer.
extern const GUID IID_IDirect3DHALDevice;
extern const GUID IID_IDirect3DRGBDevice;
extern const GUID IID_IDirect3DRefDevice;

using D3DCOLOR = DWORD;
using D3DVALUE = float;

// Results (the published values).
constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = make_ddhresult(2042);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = make_ddhresult(1011);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = make_ddhresult(1012);
constexpr HRESULT D3DERR_NOCURRENTVIEWPORT = make_ddhresult(2021);
constexpr HRESULT D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY = make_ddhresult(1021);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = make_ddhresult(2040);

// More surface capabilities and description fields for textures and depth buffers.
constexpr DWORD DDSD_MIPMAPCOUNT = 0x00020000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x00000010;
constexpr DWORD DDPF_ZBUFFER = 0x00000400;
constexpr DWORD DDPF_STENCILBUFFER = 0x00004000;
// A depth format reuses the colour fields: dwRGBBitCount is the depth bit count, dwRBitMask the
// stencil bit count, dwGBitMask the depth mask, dwBBitMask the stencil mask.

// DirectDraw enumeration.
constexpr BOOL DDENUMRET_CANCEL = 0;
constexpr BOOL DDENUMRET_OK = 1;
constexpr DWORD DDEDM_REFRESHRATES = 0x00000001;
constexpr DWORD DDGDI_GETHOSTIDENTIFIER = 0x00000001;
using LPDDENUMCALLBACK = BOOL (*)(GUID* guid, const char* description, const char* name, void* context);

struct DDDEVICEIDENTIFIER {
  char szDriver[512];
  char szDescription[512];
  uint32_t liDriverVersion[2];
  DWORD dwVendorId, dwDeviceId, dwSubSysId, dwRevision;
  GUID guidDeviceIdentifier;
};

// ---- Direct3D ----

constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// Blend capabilities (source and destination).
constexpr DWORD D3DPBLENDCAPS_ZERO = 0x00000001;
constexpr DWORD D3DPBLENDCAPS_ONE = 0x00000002;
constexpr DWORD D3DPBLENDCAPS_SRCCOLOR = 0x00000004;
constexpr DWORD D3DPBLENDCAPS_INVSRCCOLOR = 0x00000008;
constexpr DWORD D3DPBLENDCAPS_SRCALPHA = 0x00000010;
constexpr DWORD D3DPBLENDCAPS_INVSRCALPHA = 0x00000020;
constexpr DWORD D3DPBLENDCAPS_DESTALPHA = 0x00000040;
constexpr DWORD D3DPBLENDCAPS_INVDESTALPHA = 0x00000080;
constexpr DWORD D3DPBLENDCAPS_DESTCOLOR = 0x00000100;
constexpr DWORD D3DPBLENDCAPS_INVDESTCOLOR = 0x00000200;
constexpr DWORD D3DPBLENDCAPS_SRCALPHASAT = 0x00000400;
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
constexpr DWORD D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x00001000;
constexpr DWORD D3DDD_COLORMODEL = 0x00000001;
constexpr DWORD D3DDD_DEVCAPS = 0x00000002;
constexpr DWORD D3DDD_TRICAPS = 0x00000010;

struct D3DPRIMCAPS {
  DWORD dwSize;
  DWORD dwMiscCaps, dwRasterCaps, dwZCmpCaps;
  DWORD dwSrcBlendCaps, dwDestBlendCaps;
  DWORD dwAlphaCmpCaps, dwShadeCaps, dwTextureCaps, dwTextureFilterCaps, dwTextureBlendCaps,
      dwTextureAddressCaps;
  DWORD dwStippleWidth, dwStippleHeight;
};

// dwFlags 0: the description is empty (a software device's hardware description).
struct D3DDEVICEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwColorModel;
  DWORD dwDevCaps;
  D3DPRIMCAPS dpcLineCaps, dpcTriCaps;
  DWORD dwDeviceRenderBitDepth, dwDeviceZBufferBitDepth;
  DWORD dwMinTextureWidth, dwMinTextureHeight, dwMaxTextureWidth, dwMaxTextureHeight;
};

using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, const char* description, const char* name,
                                            D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation,
                                            void* context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);

// Transformed and lit vertex: D3DFVF_TLVERTEX.
struct D3DTLVERTEX {
  D3DVALUE sx, sy, sz, rhw;
  D3DCOLOR color, specular;
  D3DVALUE tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

enum D3DPRIMITIVETYPE : DWORD {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

// DrawPrimitive flags.
constexpr DWORD D3DDP_WAIT = 0x00000001;
constexpr DWORD D3DDP_DONOTCLIP = 0x00000004;
constexpr DWORD D3DDP_DONOTUPDATEEXTENTS = 0x00000008;
constexpr DWORD D3DDP_DONOTLIGHT = 0x00000010;

// Clear flags.
constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;
constexpr DWORD D3DCLEAR_STENCIL = 0x00000004;

struct D3DRECT {
  LONG x1, y1, x2, y2;
};

struct D3DVIEWPORT2 {
  DWORD dwSize;
  DWORD dwX, dwY, dwWidth, dwHeight;
  D3DVALUE dvClipX, dvClipY, dvClipWidth, dvClipHeight;
  D3DVALUE dvMinZ, dvMaxZ;
};

enum D3DRENDERSTATETYPE : DWORD {
  D3DRENDERSTATE_TEXTUREADDRESS = 3,
  D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
  D3DRENDERSTATE_ZENABLE = 7,
  D3DRENDERSTATE_FILLMODE = 8,
  D3DRENDERSTATE_SHADEMODE = 9,
  D3DRENDERSTATE_ZWRITEENABLE = 14,
  D3DRENDERSTATE_ALPHATESTENABLE = 15,
  D3DRENDERSTATE_LASTPIXEL = 16,
  D3DRENDERSTATE_SRCBLEND = 19,
  D3DRENDERSTATE_DESTBLEND = 20,
  D3DRENDERSTATE_CULLMODE = 22,
  D3DRENDERSTATE_ZFUNC = 23,
  D3DRENDERSTATE_ALPHAREF = 24,
  D3DRENDERSTATE_ALPHAFUNC = 25,
  D3DRENDERSTATE_DITHERENABLE = 26,
  D3DRENDERSTATE_ALPHABLENDENABLE = 27,
  D3DRENDERSTATE_FOGENABLE = 28,
  D3DRENDERSTATE_SPECULARENABLE = 29,
  D3DRENDERSTATE_FOGCOLOR = 34,
  D3DRENDERSTATE_FOGTABLEMODE = 35,
  D3DRENDERSTATE_FOGSTART = 36,
  D3DRENDERSTATE_FOGEND = 37,
  D3DRENDERSTATE_FOGDENSITY = 38,
  D3DRENDERSTATE_COLORKEYENABLE = 41,
  D3DRENDERSTATE_TEXTUREFACTOR = 60,
};
constexpr DWORD kD3DRenderStateCount = 256;

enum D3DTEXTURESTAGESTATETYPE : DWORD {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_ADDRESS = 12,
  D3DTSS_ADDRESSU = 13,
  D3DTSS_ADDRESSV = 14,
  D3DTSS_BORDERCOLOR = 15,
  D3DTSS_MAGFILTER = 16,
  D3DTSS_MINFILTER = 17,
  D3DTSS_MIPFILTER = 18,
  D3DTSS_MIPMAPLODBIAS = 19,
  D3DTSS_MAXMIPLEVEL = 20,
};
constexpr DWORD kD3DTextureStageStateCount = 32;
constexpr DWORD kD3DTextureStages = 8;

// Values of the states.
constexpr DWORD D3DZB_FALSE = 0, D3DZB_TRUE = 1;
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : DWORD {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};
enum D3DBLEND : DWORD {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
};
enum D3DFOGMODE : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DTEXTUREOP : DWORD {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6,
  D3DTOP_ADD = 7,
};
constexpr DWORD D3DTA_DIFFUSE = 0x0, D3DTA_CURRENT = 0x1, D3DTA_TEXTURE = 0x2, D3DTA_TFACTOR = 0x3,
                D3DTA_SPECULAR = 0x4, D3DTA_COMPLEMENT = 0x10, D3DTA_ALPHAREPLICATE = 0x20;
enum D3DTEXTUREADDRESS : DWORD { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };
enum D3DTEXTUREMAGFILTER : DWORD { D3DTFG_POINT = 1, D3DTFG_LINEAR = 2 };
enum D3DTEXTUREMINFILTER : DWORD { D3DTFN_POINT = 1, D3DTFN_LINEAR = 2 };
enum D3DTEXTUREMIPFILTER : DWORD { D3DTFP_NONE = 1, D3DTFP_POINT = 2, D3DTFP_LINEAR = 3 };

class Direct3D;
class Direct3DDevice;
class Direct3DViewport;
class Direct3DTexture;
struct Direct3DAccess;

// A surface's texture interface: it keeps its surface alive.
class Direct3DTexture : public DirectDrawObject {
 public:
  DirectDrawSurface* surface() const { return surface_; }

 private:
  friend struct Direct3DAccess;
  explicit Direct3DTexture(DirectDrawSurface* surface);
  ~Direct3DTexture() override;
  DirectDrawSurface* surface_;
};

class Direct3DViewport : public DirectDrawObject {
 public:
  HRESULT SetViewport2(const D3DVIEWPORT2* viewport);
  HRESULT GetViewport2(D3DVIEWPORT2* viewport);
  // rects null or count 0: the whole viewport. Needs a device that holds this viewport.
  HRESULT Clear2(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z,
                 DWORD stencil);

 private:
  friend struct Direct3DAccess;
  friend class Direct3DDevice;
  Direct3DViewport() = default;
  ~Direct3DViewport() override;
  D3DVIEWPORT2 data_{};
  bool set_ = false;
  Direct3DDevice* device_ = nullptr;  // the device it was added to (no reference)
};

class Direct3DDevice : public DirectDrawObject {
 public:
  HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation);
  HRESULT AddViewport(Direct3DViewport* viewport);
  HRESULT SetCurrentViewport(Direct3DViewport* viewport);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value);
  HRESULT SetTexture(DWORD stage, Direct3DTexture* texture);
  // Only D3DFVF_TLVERTEX vertices.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD count, DWORD flags);

  struct Impl;

 private:
  friend struct Direct3DAccess;
  friend class Direct3DViewport;
  Direct3DDevice();
  ~Direct3DDevice() override;
  Impl* impl_;
};

class Direct3D : public DirectDrawObject {
 public:
  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context);
  HRESULT EnumZBufferFormats(const GUID& device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
  // A device of the driver on a surface made with DDSCAPS_3DDEVICE; a depth buffer attached to the
  // surface becomes the device's.
  HRESULT CreateDevice(const GUID& device, DirectDrawSurface* target, Direct3DDevice** out, void* outer);
  HRESULT CreateViewport(Direct3DViewport** out, void* outer);

 private:
  friend struct Direct3DAccess;
  explicit Direct3D(DirectDraw* owner);
  ~Direct3D() override;
  DirectDraw* owner_;
};

// Every DirectDraw driver of the machine, the primary one first (with a null identifier).
HRESULT DirectDrawEnumerate(LPDDENUMCALLBACK callback, void* context);

// ---- machines ----

struct D3DMachineDevice {
  GUID guid{};
  std::string name, description;
  bool hardware = true;  // its hardware description is filled; else only the emulation one
  // Draws through Mesa's software rasteriser whatever its description says (the headless
  // backend's add-on card).
  bool software_rasteriser = false;
  DWORD src_blend_caps = 0x7FF, dest_blend_caps = 0x7FF;
  DWORD texture_caps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA;
  DWORD dev_caps = 0;
  DWORD min_texture_width = 1, min_texture_height = 1;
  DWORD max_texture_width = 2048, max_texture_height = 2048;
  // Depth formats in the order they are offered.
  std::vector<DDPIXELFORMAT> zbuffer_formats;
};

struct D3DMachineDriver {
  bool primary = true;  // the display's driver (null identifier)
  GUID guid{};
  std::string name, description;
  std::string identifier;          // the device identifier's description
  bool identifier_readable = true;
  DWORD video_memory = 16u << 20;
  bool has_640x480x16 = true;
  std::vector<D3DMachineDevice> devices;
};

struct D3DMachine {
  std::vector<D3DMachineDriver> drivers;
};

// A depth format of `bits` with `stencil` stencil bits.
DDPIXELFORMAT d3d_zbuffer_format(int bits, int stencil);
// A machine as tests describe it: the primary driver with "Direct3D HAL", "RGB Emulation" and
// "Reference Rasterizer", and a second card with its own "Direct3D HAL".
D3DMachine d3d_typical_machine();
// What this machine offers (probes EGL once); the default. Under the headless backend, with
// Mesa's software device, also a second card's "Direct3D HAL" (device slot 1) drawn by Mesa.
const D3DMachine& d3d_real_machine();
// Installs a described machine whose devices record and clear memory but draw nothing; null
// goes back to the real machine. Objects made before keep the machine they were made on.
void set_d3d_machine(const D3DMachine* machine);
// True when the real machine's devices can render (OpenGL 3.3 through EGL or the SDL window);
// `why` gets the reason when they cannot.
bool d3d_rendering_available(std::string* why = nullptr);

// ---- recording ----

// One call of a device or viewport as recorded.
struct D3DCall {
  std::string name;  // "SetRenderState", "SetTextureStageState", "SetTexture", "DrawPrimitive",
                     // "Clear", "BeginScene", "EndScene", "SetViewport"
  DWORD a = 0, b = 0, c = 0;  // state and value; stage, state and value; primitive type and flags;
                              // clear flags and colour
  float z = 0.0f;                      // clear depth
  const void* texture = nullptr;       // SetTexture, DrawPrimitive: the texture of stage 0
  std::vector<D3DTLVERTEX> vertices;   // DrawPrimitive
};
// Recording is on by default on described machines, off on the real one.
void d3d_record(bool on);
const std::vector<D3DCall>& d3d_calls();
void d3d_clear_calls();

// ---- failures ----

// The `nth` next call (1 = the next one) of the named operation fails with `result`. Names:
// "DirectDrawCreate", "QueryDirectDraw4", "SetCooperativeLevel", "SetDisplayMode", "CreateSurface",
// "GetAttachedSurface", "CreateClipper", "QueryDirect3D", "EnumZBufferFormats",
// "AddAttachedSurface", "CreateDevice", "CreateViewport", "AddViewport", "SetViewport2",
// "SetCurrentViewport", "GetCaps3D" (the device's GetCaps), "QueryTexture", "Lock", "Unlock",
// "SetRenderState", "DrawPrimitive", "GetDeviceIdentifier".
void inject_dx_failure(const char* call, int nth, HRESULT result);
void clear_dx_failures();
// Objects of this layer and of plat/surface.h that are alive (to check that nothing leaked).
int live_dx_objects();

}  // namespace plat

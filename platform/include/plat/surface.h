// DirectDraw-like surfaces: the DirectDraw object, surfaces in memory, the primary surface with
// one back buffer and flips, clippers, locks, blits with colour fill and colour keys, lost
// surfaces and their restoring, and the primary's gamma ramp. Owned by the platform's surface
// layer; the display object, the 2D layer, the mouse cursor and the video player use it.
//
// One family of interfaces (the Windows 95/98 one) serves every caller. Objects are counted
// references: creation gives one reference, AddRef adds one, Release drops one and deletes the
// object at 0. A surface keeps its DirectDraw object alive; a primary keeps its back buffer.
//
// The display: while a full-screen display mode is set (exclusive cooperative level and
// SetDisplayMode 640 x 480 x 16) the primary surface is that screen. At the normal level the
// primary stands for the desktop, in desktop coordinates; what it keeps (and what Lock returns,
// 640 x 480) is the part under the client area of the cooperative window (or of the window of
// the clipper attached to it), and blits aimed at it in desktop coordinates land there.
// The desktop reports 16-bit colour on one plane, 5-6-5 (5-5-5 selectable for tests).
// Every change of the primary's picture (a flip, a blit or fast blit into it, the unlock of a
// writable lock) is presented through the backend (plat/backend.h present_frame), with the
// primary's gamma ramp.
//
// Main thread only, except Lock/Unlock/Blt/BltFast of surfaces that no other thread touches at
// the same time (each surface has its own lock; the display's own state has one more).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "plat/types.h"
#include "plat/window.h"

namespace plat {

// Result codes (the published DirectX 6 values).
constexpr HRESULT make_ddhresult(int code) { return static_cast<HRESULT>(0x88760000u + static_cast<uint32_t>(code)); }
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DDERR_INVALIDCAPS = make_ddhresult(100);
constexpr HRESULT DDERR_INVALIDMODE = make_ddhresult(120);
constexpr HRESULT DDERR_INVALIDOBJECT = make_ddhresult(130);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = make_ddhresult(145);
constexpr HRESULT DDERR_INVALIDRECT = make_ddhresult(150);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = make_ddhresult(212);
constexpr HRESULT DDERR_NOCOLORKEY = make_ddhresult(215);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = make_ddhresult(225);
constexpr HRESULT DDERR_NOTFOUND = make_ddhresult(255);
constexpr HRESULT DDERR_SURFACEBUSY = make_ddhresult(430);
constexpr HRESULT DDERR_SURFACELOST = make_ddhresult(450);
constexpr HRESULT DDERR_WASSTILLDRAWING = make_ddhresult(540);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = make_ddhresult(564);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = make_ddhresult(568);
constexpr HRESULT DDERR_BLTFASTCANTCLIP = make_ddhresult(574);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = make_ddhresult(581);
constexpr HRESULT DDERR_NOTFLIPPABLE = make_ddhresult(582);
constexpr HRESULT DDERR_NOTLOCKED = make_ddhresult(584);
constexpr HRESULT DDERR_WRONGMODE = make_ddhresult(587);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = make_ddhresult(590);

constexpr bool DD_FAILED(HRESULT hr) { return hr < 0; }

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_ALLOWMODEX = 0x00000040;
constexpr DWORD DDSCL_MULTITHREADED = 0x00000400;
constexpr DWORD DDSCL_FPUSETUP = 0x00000800;

// Surface description fields.
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_CKDESTBLT = 0x00004000;
constexpr DWORD DDSD_CKSRCBLT = 0x00010000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;

// Surface capabilities.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;

// Pixel format flags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_RGB = 0x00000040;

// Lock flags.
constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x00000800;

// Blt flags.
constexpr DWORD DDBLT_ASYNC = 0x00000200;
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_DDFX = 0x00000800;
constexpr DWORD DDBLT_KEYDEST = 0x00002000;
constexpr DWORD DDBLT_KEYDESTOVERRIDE = 0x00004000;
constexpr DWORD DDBLT_KEYSRC = 0x00008000;
constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x00010000;
constexpr DWORD DDBLT_ROP = 0x00020000;
constexpr DWORD DDBLT_WAIT = 0x01000000;
constexpr DWORD DDBLTFX_NOTEARING = 0x00000008;
constexpr DWORD SRCCOPY = 0x00CC0020;

// BltFast kinds.
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;

// Flip flags.
constexpr DWORD DDFLIP_WAIT = 0x00000001;
constexpr DWORD DDFLIP_NOVSYNC = 0x00000008;

// Colour key kinds.
constexpr DWORD DDCKEY_COLORSPACE = 0x00000001;
constexpr DWORD DDCKEY_DESTBLT = 0x00000002;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;

// Capabilities.
constexpr DWORD DDCAPS_BLT = 0x00000040;
constexpr DWORD DDCAPS_BLTSTRETCH = 0x00000200;
constexpr DWORD DDCAPS_COLORKEY = 0x00400000;
constexpr DWORD DDCAPS_BLTCOLORFILL = 0x04000000;
constexpr DWORD DDCAPS2_PRIMARYGAMMA = 0x00020000;
constexpr DWORD DDCKEYCAPS_DESTBLT = 0x00000002;
constexpr DWORD DDCKEYCAPS_SRCBLT = 0x00000200;

constexpr DWORD DDSGR_CALIBRATE = 0x00000001;

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};

// dwSize first: a failing lock of the display sets it to 0.
struct DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;  // bytes
  DWORD dwBackBufferCount;
  DWORD dwMipMapCount;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  void* lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
  DWORD dwRefreshRate;
};
using DDSURFACEDESC = DDSURFACEDESC2;

struct DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwFillColor;
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
};

struct DDCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DWORD dwSVBCaps;      // system-to-video-memory blits
  DWORD dwSVBCKeyCaps;
  DWORD dwSVBFXCaps;
  DDSCAPS2 ddsCaps;
};

struct DDGAMMARAMP {
  WORD red[256];
  WORD green[256];
  WORD blue[256];
};

struct DDDEVICEIDENTIFIER;
using LPDDENUMMODESCALLBACK2 = HRESULT (*)(DDSURFACEDESC2* mode, void* context);
class DirectDraw;
class DirectDrawSurface;
class Direct3D;
class Direct3DTexture;
struct DirectDrawAccess;

class DirectDrawObject {
 public:
  DirectDrawObject();
  DirectDrawObject(const DirectDrawObject&) = delete;
  DirectDrawObject& operator=(const DirectDrawObject&) = delete;
  DWORD AddRef();
  DWORD Release();

 protected:
  virtual ~DirectDrawObject();

 private:
  DWORD refs_ = 1;
};

class DirectDrawClipper : public DirectDrawObject {
 public:
  HRESULT SetHWnd(DWORD flags, HWND hwnd);
  HRESULT GetHWnd(HWND* hwnd);

 private:
  HWND hwnd_ = nullptr;
};

class DirectDrawGammaControl : public DirectDrawObject {
 public:
  HRESULT GetGammaRamp(DWORD flags, DDGAMMARAMP* ramp);
  HRESULT SetGammaRamp(DWORD flags, const DDGAMMARAMP* ramp);

 private:
  friend struct DirectDrawAccess;
  explicit DirectDrawGammaControl(DirectDrawSurface* primary);
  ~DirectDrawGammaControl() override;
  DirectDrawSurface* primary_;
};

class DirectDrawSurface : public DirectDrawObject {
 public:
  // rect null: the whole surface. The description gets the size, pitch in bytes, pointer (to the
  // rectangle's first pixel), pixel format and caps.
  HRESULT Lock(const RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event);
  HRESULT Unlock(const RECT* rect);
  // Rectangles are right/bottom exclusive; null: the whole surface. Sizes that differ stretch
  // (nearest pixel). A destination with a clipper is clipped to the clipper's window; without
  // one it must lie inside the surface.
  HRESULT Blt(const RECT* dest, DirectDrawSurface* src, const RECT* src_rect, DWORD flags,
              const DDBLTFX* fx);
  // No stretching, no clipping (a surface with a clipper refuses).
  HRESULT BltFast(DWORD x, DWORD y, DirectDrawSurface* src, const RECT* src_rect, DWORD trans);
  HRESULT Flip(DirectDrawSurface* target, DWORD flags);
  // DDSCAPS_BACKBUFFER: a flipping primary's back buffer; DDSCAPS_MIPMAP: the next smaller level
  // of a mipmap chain; DDSCAPS_ZBUFFER: the attached depth buffer.
  HRESULT GetAttachedSurface(const DDSCAPS2* caps, DirectDrawSurface** out);
  // Attaches a depth buffer (DDSCAPS_ZBUFFER) to a surface of the same size.
  HRESULT AddAttachedSurface(DirectDrawSurface* attached);
  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc);
  HRESULT GetPixelFormat(DDPIXELFORMAT* format);
  HRESULT GetCaps(DDSCAPS2* caps);
  HRESULT SetColorKey(DWORD flags, const DDCOLORKEY* key);
  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key);
  HRESULT SetClipper(DirectDrawClipper* clipper);
  HRESULT GetClipper(DirectDrawClipper** out);
  HRESULT IsLost();
  // Makes a lost surface usable again; its pixels are then black.
  HRESULT Restore();
  // The gamma control of the primary surface (E_NOINTERFACE for other surfaces).
  HRESULT QueryGammaControl(DirectDrawGammaControl** out);
  // The texture interface of a surface made with DDSCAPS_TEXTURE (plat/d3d.h).
  HRESULT QueryTexture(Direct3DTexture** out);

  // Test support: the surface is lost, as after a mode switch.
  void InjectLoss();

  struct Impl;  // the insides, private to the surface layer

 private:
  friend struct DirectDrawAccess;
  DirectDrawSurface(DirectDraw* owner, std::unique_ptr<Impl> impl);
  ~DirectDrawSurface() override;
  std::unique_ptr<Impl> impl_;
};

class DirectDraw : public DirectDrawObject {
 public:
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags);
  // Only 640 x 480 x 16 exists; needs the exclusive level.
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh, DWORD flags);
  HRESULT RestoreDisplayMode();
  HRESULT GetDisplayMode(DDSURFACEDESC2* desc);
  HRESULT CreateSurface(DDSURFACEDESC2* desc, DirectDrawSurface** out, void* outer);
  HRESULT CreateClipper(DWORD flags, DirectDrawClipper** out, void* outer);
  HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation);
  HRESULT RestoreAllSurfaces();
  HRESULT FlipToGDISurface();
  HRESULT TestCooperativeLevel();
  // The same object through the interface of the later family (one more reference).
  HRESULT QueryDirectDraw4(DirectDraw** out);
  // The 3D devices of this object's driver (plat/d3d.h).
  HRESULT QueryDirect3D(Direct3D** out);
  HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER* identifier, DWORD flags);
  // The display modes the driver offers (every one, or those matching the filter's size and bits).
  HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context, LPDDENUMMODESCALLBACK2 callback);

  // Test support: every surface of this object is lost; the next `count` restores fail with
  // `result` (for example DDERR_WRONGMODE).
  void InjectLoss();
  void InjectRestoreFailure(HRESULT result, int count);

  struct Impl;  // the insides, private to the surface layer

 private:
  friend struct DirectDrawAccess;
  DirectDraw();
  ~DirectDraw() override;
  std::unique_ptr<Impl> impl_;
};

// guid null: the display's driver; else a driver that DirectDrawEnumerate (plat/d3d.h) names.
HRESULT DirectDrawCreate(const GUID* guid, DirectDraw** out, void* outer);

// Test support: the desktop's 16-bit format (true: 5-5-5, false: 5-6-5, the default).
void set_desktop_format_555(bool use_555);
// The 16-bit format of the desktop and of every surface made without a pixel format.
DDPIXELFORMAT desktop_pixel_format();
// Test support: the bit count the desktop's display mode reports (16 by default); surfaces stay 16.
void set_desktop_bit_count(int bits);

// While one of these lives, changes the main thread makes to the primary's picture are shown
// once, when the outermost one ends (as another thread's changes wait for the main thread's next
// message retrieval): a cursor's restore and redraw make one picture, not two.
class BatchedPrimaryUpdates {
 public:
  BatchedPrimaryUpdates();
  ~BatchedPrimaryUpdates();
  BatchedPrimaryUpdates(const BatchedPrimaryUpdates&) = delete;
  BatchedPrimaryUpdates& operator=(const BatchedPrimaryUpdates&) = delete;
};

}  // namespace plat

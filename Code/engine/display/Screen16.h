// The display object: `screen`, the one HiScreen16 of the program.
//
// Owned by the engine shell. Built by static construction (it reads the display settings "Use
// D3D", "startinwindow", "D3D Device", "Colored Lights" and "Detail Level") and destroyed after
// the entry returns. Start-up and the full-screen toggle set its mode (InitFullscreen,
// InitWindowed); the frame composition frames every frame in Begin3D/End3D, Begin2D/End2D and one
// Present; the interface, fonts, sprites, minimap, card game, movies and the mouse cursor draw
// through its 2D family (screen16blt.h); picking reads its depth and object-id buffer; the window
// procedure takes screenshots through it.
//
// Always 640 x 480 in 16-bit colour (5-6-5 or 5-5-5, whatever the primary surface reports; the
// format is published through PixelFormat.h after every mode set). Two paths, chosen by "Use
// D3D" when the object is built:
// - software: DirectDraw alone; 3D and 2D are drawn straight into the locked back buffer, which
//   Present blits to the front buffer (the software path never flips);
// - hardware: the Direct3D renderer draws the 3D view into its back buffer, the 2D interface is
//   drawn into a separate 640 x 480 layer that Present lays over it with a colour key. The
//   renderer is reached through the HardwareRenderer seam; with no renderer installed (no
//   Direct3D on this machine) the hardware path finds no device and ends the program with the
//   display's own message.
//
// Main thread only. The asynchronous mouse thread draws on the front buffer; the display
// suspends it while surfaces are restored and brackets the hardware flip with its cursor lock
// (display_hooks).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "plat/surface.h"
#include "plat/types.h"
#include "plat/window.h"

class PCXImage;
struct LODTexture;
class HiScreen16;

// The Direct3D renderer as the display uses it (one device of four slots, opened at 640 x 480).
// The hardware renderer implements it; until one is installed (display_hooks.make_renderer) the
// machine has no Direct3D device.
class HardwareRenderer {
 public:
  virtual ~HardwareRenderer() = default;
  // Whether a device was filed in slot 0-3.
  virtual bool slot_present(int slot) const = 0;
  // Opens a slot full screen or in a window: 1 on success, 0 on failure.
  virtual int Init(int slot, bool windowed, plat::HWND window) = 0;
  // The missing-capability bits of the opened device (0x01: its description cannot be read).
  virtual uint32_t CheckCaps() = 0;
  // The device's smallest texture width and height, from its hardware description.
  virtual plat::HRESULT GetMinTextureSize(int* width, int* height) = 0;
  // The initial render and texture-stage states.
  virtual void SetInitialStates() = 0;
  // Clears the render target to an ARGB colour and/or the depth buffer to a value.
  virtual plat::HRESULT Clear(bool target, uint32_t colour, bool depth, float depth_value) = 0;
  // A flip full screen; a blit into the window's client area in a window.
  virtual void Present() = 0;
  virtual void BeginScene() = 0;
  virtual void EndScene() = 0;
  // Per-vertex fog in an RGB colour, or no fog.
  virtual void SetFog(bool enabled, uint32_t rgb) = 0;
  // One quad over the rectangle (right and bottom exclusive) in an RGB colour with the alpha,
  // source-alpha blending and the depth test off; the render states are restored afterwards.
  virtual void DrawBlendQuad(const plat::RECT& rect, uint32_t rgb, int alpha) = 0;
  virtual void Shutdown() = 0;
  virtual plat::DirectDraw* ddraw() = 0;
  virtual plat::DirectDrawSurface* front() = 0;
  virtual plat::DirectDrawSurface* back() = 0;
};

// Steps the display takes in components that register themselves later (the renderer, the
// asynchronous mouse, the translucent list, the spell effects, the frame composition, the game
// object, the texture archives). An unset hook means the component does not exist yet and its
// step is skipped.
struct DisplayHooks {
  // Makes the Direct3D renderer (which surveys the devices). Unset: no Direct3D device.
  std::function<std::unique_ptr<HardwareRenderer>()> make_renderer;
  // Asynchronous mouse (set while it exists): suspend/resume around surface restoring; its cursor
  // lock and cursor drawing around the hardware present.
  std::function<void()> mouse_suspend;
  std::function<void()> mouse_resume;
  std::function<void()> mouse_begin_present;
  std::function<void()> mouse_end_present;
  // Texture archives: remake hardware textures whose surfaces were lost (bitmaps, then sprites).
  std::function<void()> restore_lost_textures;
  // Hardware 3D phase: empty the sorted translucent list at the begin; at the end the game
  // object's end-of-3D step, then the list's drawing.
  std::function<void()> clear_sorted_polygons;
  std::function<void()> end_3d;
  std::function<void()> draw_sorted_polygons;
  // Spell screen effects at the end of the 3D phase (both paths).
  std::function<void()> spell_screen_effects;
  // Outdoor renderer: true on an outdoor map, with the fog colour (ARGB) in *argb.
  std::function<bool(uint32_t* argb)> outdoor_fog;
  // Frame composition: draw the next frame whole; the view set-up's horizon fraction.
  std::function<void()> request_full_redraw;
  std::function<void(float)> set_view_horizon;
};
extern DisplayHooks display_hooks;

// The device slot a mode set opens: full screen the setting when that slot has a device, else
// slot 1, else slot 0; in a window the setting when present and not slot 1, else slot 0. -1 when
// none. A setting outside 0-3 counts as absent.
int choose_device_slot(const bool present[4], int setting, bool windowed);

class HiScreen16 {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr uint32_t kEmptyDepth = 0xFFFF0000u;

  HiScreen16();
  // Builds the object without reading the settings store; ReadSettings completes it. The game's
  // own `screen` is built so, and the entry reads its settings once the single-instance check has
  // passed (a second start touches no file).
  struct DeferSettings {};
  explicit HiScreen16(DeferSettings);
  ~HiScreen16();
  HiScreen16(const HiScreen16&) = delete;
  HiScreen16& operator=(const HiScreen16&) = delete;

  // ---- mode and lifetime ----
  // The display settings "Use D3D", "startinwindow", "D3D Device", "Colored Lights" and "Detail
  // Level" (the default constructor reads them).
  void ReadSettings();
  bool InitFullscreen(plat::HWND window);
  bool InitWindowed(plat::HWND window);
  void ReleaseDevices();
  void Shutdown();
  bool IsSoftwareRequested() const { return use_d3d == 0; }
  bool HasSurfaces() const { return front && back; }
  // Fills the display's seams of shell_hooks (is_fullscreen, clear_hw_ready, drop_topmost) and
  // texture_hardware.running; every mode set does it (the hooks' owners are built by then).
  void register_shell_hooks();

  // ---- frame ----
  void Begin3D();
  void End3D();
  void Begin2D();  // screen16blt.cpp
  void End2D();
  // 0 when the hardware path is not ready, else 1.
  int Present();
  void ClearScreen();
  // Software: the drawing buffer filled with a 32-bit value (the 16-bit colour in both halves).
  void FillScreen(uint32_t value);
  void ClearAndPresent();
  void CopyFrontToBack();

  // ---- depth and id buffer ----
  void AllocZBuffer();
  void ClearZBuffer();

  // ---- lines ----
  void SetLineClip(int x1, int y1, int x2, int y2);
  void DrawLine(int x1, int y1, int x2, int y2, uint16_t colour);

  // ---- surfaces ----
  bool LockSurface(plat::DirectDrawSurface* surface, plat::DDSURFACEDESC2* description, plat::DWORD flags);
  bool LockBackBuffer(uint16_t** out_pixels, int* out_pitch);
  bool LockFrontBuffer(uint16_t** out_pixels, int* out_pitch);
  void UnlockBackBuffer();
  void UnlockFrontBuffer();
  void RestoreFrontBuffer();
  void RestoreBackBuffer();
  void BlitBackToFront(const plat::RECT* destination, const plat::RECT* source);
  void BlitToFront(const plat::RECT* destination, plat::DirectDrawSurface* surface, const plat::RECT* source,
                   plat::DWORD flags);
  void FastBlitBackToFront(const plat::RECT* source);
  void GetPixelFormat(plat::DDPIXELFORMAT* out);
  // Masks and bit counts from pixel_format; publishes the format (PixelFormat.h).
  void CountChannelBits();
  void RestoreLostTextures();

  // ---- 2D family (screen16blt.cpp) ----
  void SetClipRect(int left, int top, int right, int bottom);
  void ResetClipRect();
  void DrawImage(int x, int y, const PCXImage* picture);
  void DrawImagePartKeyed(int x, int y, int sx, int sy, const PCXImage* picture);
  void DrawTexture(int x, int y, const LODTexture* texture);
  void DrawTextureTransparent(int x, int y, const LODTexture* texture);
  void DrawTextureHalfBright(int x, int y, const LODTexture* texture);
  void DrawTextureRed(int x, int y, const LODTexture* texture);
  void DrawTextureGreen(int x, int y, const LODTexture* texture);
  void DrawTextureTop(int x, int y, const LODTexture* texture, int n);
  void DrawTextureCycle(int x, int y, const LODTexture* texture, const LODTexture* palette_texture, int phase,
                        int low, int high);
  void DrawTextureMaskedCycle(int x, int y, const LODTexture* mask, const LODTexture* texture, int phase,
                              int low, int high);
  void DrawBitmap8(int x, int y, const uint8_t* pixels, int w, int h, const uint16_t* palette, bool opaque);
  void DrawGlyph(int x, int y, const uint8_t* glyph, int w, int h, const uint16_t* palette, uint16_t colour,
                 uint16_t shadow);
  void FillRect(int x, int y, int w, int h, uint16_t colour);
  void FillIdRect(int x, int y, const LODTexture* texture, uint32_t id);
  void StampIdMask(int x, int y, const LODTexture* texture, uint32_t id);
  // Blends the 3D view rectangle towards an RGB colour (0x00RRGGBB) by amount 0..1.
  void BlendViewColour(uint32_t rgb, float amount);
  // Present callbacks of the hardware path.
  void ComposeLayerBlt();
  void ComposeLayerCopy();
  // The key colour (0, 255, 255) in the screen's format.
  uint16_t key_colour() const { return static_cast<uint16_t>(green_mask | blue_mask); }

  // ---- screenshots (Screenshot.cpp) ----
  // The whole screen to "screen%0.2i.pcx", numbered 01, 02 ... 99, 00, 01 ...
  bool SaveScreenshot();
  bool SaveScreenAsPcx(const char* file_name);
  bool SavePixelsAsPcx(const char* file_name, const uint16_t* pixels, int w, int h);
  // The file image into a caller's buffer of `capacity` bytes; its length, 0 when it does not fit.
  size_t EncodePcxToMemory(const uint16_t* pixels, int w, int h, uint8_t* out, size_t capacity);
  // Number of the next screenshot (1 after start-up).
  int next_screenshot_number() const { return screenshot_counter_ % 100; }

  // ---- fields ----
  int32_t use_d3d = 0;
  int32_t device_setting = 1;
  int32_t device_slot = 0;
  int32_t width = kWidth, height = kHeight;
  int32_t line_clip_x1 = 0, line_clip_y1 = 0, line_clip_x2 = kWidth - 1, line_clip_y2 = kHeight - 1;
  uint32_t* zbuffer = nullptr;
  plat::HWND window = nullptr;
  int32_t windowed = 1;
  HardwareRenderer* D3Drend = nullptr;
  plat::DirectDraw* ddraw = nullptr;
  plat::DirectDrawSurface* front = nullptr;
  plat::DirectDrawSurface* back = nullptr;
  plat::DirectDrawSurface* layer_surface = nullptr;
  plat::DDPIXELFORMAT pixel_format{};
  int32_t red_bits = 5, green_bits = 6, blue_bits = 5;
  uint32_t red_mask = 0xF800, green_mask = 0x07E0, blue_mask = 0x001F;
  int32_t nest_2d = 0;
  uint8_t* layer_block = nullptr;
  uint16_t* pixels = nullptr;
  int32_t pixels_pitch = 0;
  int32_t clip_top = 0, clip_left = 0, clip_bottom = kHeight, clip_right = kWidth, clip_enabled = 1;
  int32_t layer_in_system_memory = 0;
  int32_t nest_3d = 0;
  int32_t hw_ready = 0;
  int32_t colored_lights = 0;
  int32_t tinting = 1;
  int32_t min_texture_size = 0;
  int32_t fog_on = 0;
  uint32_t fog_colour = 0;
  int32_t water_textures[7] = {};
  int32_t water_frame = 0;
  int32_t water_texture = 0;
  void (HiScreen16::*present_callback)() = &HiScreen16::ComposeNothing;

 private:
  void ComposeNothing() {}
  bool InitMode(plat::HWND window, bool fullscreen);
  bool InitHardware(plat::HWND window, bool fullscreen);
  bool InitSoftware(plat::HWND window, bool fullscreen);
  bool InitLayer(bool fullscreen);
  void ClearDeviceFields();
  void Unlock(plat::DirectDrawSurface* surface, int line);
  bool LockDrawingSurface(plat::DirectDrawSurface* surface);
  bool ScreenSource(uint16_t** pixels, int* pitch, bool* opened_2d);
  void EndScreenSource(bool opened_2d);

  std::unique_ptr<HardwareRenderer> renderer_;
  bool back_locked_ = false;   // software path: the back buffer is locked for drawing
  bool layer_locked_ = false;  // hardware path: the layer surface is locked for drawing
  int screenshot_counter_ = 1;
};

extern HiScreen16 screen;

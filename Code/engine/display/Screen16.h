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
//   renderer is CD3DRenderer (D3DRenderer.h) over the platform's 3D device; a machine without a
//   device ends the program with the display's own message. Its 3D family (polygons, billboards,
//   particles, the sorted translucent list, hardware textures) lives in screen16_3d.cpp.
//
// Main thread only. The asynchronous mouse thread draws on the front buffer; the display
// suspends it while surfaces are restored and brackets the hardware flip with its cursor lock
// (`mouse_async`, called directly).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/display/D3DRenderer.h"
#include "engine/display/HardwareTextureArchive.h"
#include "engine/display/screen16_3d.h"
#include "plat/d3d.h"
#include "plat/surface.h"
#include "plat/types.h"
#include "plat/window.h"

class PCXImage;
struct LODTexture;
struct HardwareSprite;
class HiScreen16;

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
  // The display that set a mode last (the program's `screen`; a test's own display while it
  // runs), null before the first mode set and after that display is destroyed. The shell's
  // full-screen question and the error reports (hardware-ready flag, topmost band) act on it.
  static HiScreen16* active();
  // Test support: makes `display` the active one without a mode set (null: none).
  static void set_active(HiScreen16* display);
  // Before a report box: when Direct3D runs on device slot 1, take the main window out of the
  // topmost band (no activation, no redraw).
  void DropTopmost();
  void ResetViewAfterModeSet();

  // ---- frame ----
  // `outdoor_fog`: on an outdoor map the fog colour (0xAARRGGBB; alpha 0: no fog) that the world's
  // light model gives; none on any other map. The hardware path turns the device's fog on with it
  // and draws the phase by the outdoor rules (outdoor_3d).
  void Begin3D(std::optional<uint32_t> outdoor_fog = std::nullopt);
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
  // After surfaces came back: the bitmaps archive remakes its lost hardware textures, the sprite
  // archive its sprites.
  void RestoreLostTextures();

  // ---- hardware 3D (screen16_3d.cpp; inside the 3D phase) ----
  // The initial render and texture-stage states, right after the renderer opened.
  void SetInitialStates();
  // Opaque faces, drawn at once (faces of fewer than 3 vertices are ignored).
  // With the face's light maps (`lightmaps` naming some), in passes: the vertex colours with
  // depth writes off, the light maps added, the frame multiplied by the texture, outdoors with fog
  // the fog laid over.
  // Outdoor faces take the light of each vertex (`light`, `count` of them); the sky one light.
  void DrawOutdoorModelPolygon(int count, const ProjectedVertex* vertices, const VertexLight* light,
                               plat::Direct3DTexture* texture, FaceLightmaps* lightmaps = nullptr);
  void DrawTerrainPolygon(int count, const ProjectedVertex* vertices, const VertexLight* light,
                          plat::Direct3DTexture* texture, bool translucent, bool clamp,
                          FaceLightmaps* lightmaps = nullptr);
  void DrawSkyPolygon(int count, const ProjectedVertex* vertices, VertexLight light, plat::Direct3DTexture* texture);
  void DrawIndoorSkyPolygon(int count, const ProjectedVertex* vertices, int face_light, int minimum_level,
                            plat::Direct3DTexture* texture);
  // Indoor texture coordinates in texels of a texture of this size.
  // `colour` is the face's grey; with light maps it is the first pass's colour, to which they add.
  void DrawIndoorPolygon(int count, const ProjectedVertex* vertices, plat::Direct3DTexture* texture,
                         int texture_width, int texture_height, uint32_t object_id, uint32_t colour,
                         FaceLightmaps* lightmaps = nullptr);
  // Into the sorted list: rotated particle quads (kind 1; indoors nothing nearer than 1.0),
  // billboards (kind 3 when translucent, else 0; indoors `colour` is the billboard's tint) and
  // light polygons (kind 2; `colour` with an alpha byte of 0 colours every vertex).
  void AddParticleIndoor(const ParticleQuad& particle, plat::Direct3DTexture* texture, uint32_t colour, int angle);
  void AddParticleOutdoor(const ParticleQuad& particle, plat::Direct3DTexture* texture, uint32_t colour, int angle);
  void AddBillboardIndoor(const BillboardQuad& billboard, const HardwareSprite& sprite, uint32_t colour);
  void AddBillboardOutdoor(const BillboardQuad& billboard, const HardwareSprite& sprite);
  void AddSortedPolygon(int count, const SortedPolygonVertex* vertices, uint32_t colour);
  // An additive strip from start to end, drawn at once.
  void DrawTrail(float x1, float y1, float depth1, float half_width1, float x2, float y2, float depth2,
                 float half_width2, plat::Direct3DTexture* texture);
  // Software particles: a 50% blend of an RGB colour into the frame where the depth buffer lies
  // farther than `depth` (16.16); a disc of such spans with its top-left at x, y.
  void BlendSpan(int x, int y, int32_t depth, int length, uint32_t colour);
  void BlendDisc(int x, int y, int32_t depth, uint32_t colour, int diameter);
  // One quad over the rectangle (right and bottom exclusive) in an RGB colour with the alpha,
  // source-alpha blending and the depth test off; the states are restored afterwards.
  void DrawBlendQuad(int left, int top, int right, int bottom, uint32_t rgb, int alpha);
  // The Direct3D texture of a world texture or a sprite from the hardware texture archives: 1, or
  // 0 when the name is absent there. A texture gets mip levels when its name begins with "HDWTR"
  // (the water frames) or when `mips` asks for them (the world textures of the bitmaps archive,
  // whose software levels the 8-bit path uses too: without them distant planks and tiles alias).
  int LoadTexture(const char* name, int palette_id, plat::DirectDrawSurface*& surface,
                  plat::Direct3DTexture*& texture, bool mips = false);
  int LoadTexture(HardwareSprite& sprite);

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
  CD3DRenderer* D3Drend = nullptr;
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
  HardwareTextureArchive bitmap_textures;
  HardwareTextureArchive sprite_textures;
  int32_t colored_lights = 0;
  int32_t tinting = 1;
  int32_t min_texture_size = 0;
  int32_t fog_on = 0;
  uint32_t fog_colour = 0;
  // The current 3D phase draws an outdoor map (set by Begin3D): the z and colour rules that go
  // by the map kind follow it.
  bool outdoor_3d = false;
  int32_t water_textures[7] = {};
  int32_t water_frame = 0;
  int32_t water_texture = 0;
  // The spell effects' end of the 3D phase (both paths), while the game object's spell effects
  // exist.
  ScreenEffects* spell_screen_effects = nullptr;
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

  std::unique_ptr<CD3DRenderer> renderer_;
  bool back_locked_ = false;   // software path: the back buffer is locked for drawing
  bool layer_locked_ = false;  // hardware path: the layer surface is locked for drawing
  int screenshot_counter_ = 1;
};

extern HiScreen16 screen;

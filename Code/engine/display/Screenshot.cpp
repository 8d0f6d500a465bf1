// Screenshots and the display's PCX writers (members of HiScreen16, Screen16.h): the whole screen
// to "screen%0.2i.pcx" or a named file, and 16-bit pictures to a file or to memory, all through
// the PCX encoder (PcxWriter.h) in the screen's current pixel format.
#include <cstdio>

#include "engine/display/PcxWriter.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"

// The picture on the screen: on the hardware path the locked back buffer (once the display is
// ready); on the software path the drawing buffer of a 2D phase opened for it.
bool HiScreen16::ScreenSource(uint16_t** out, int* pitch, bool* opened_2d) {
  *out = nullptr;
  *pitch = 0;
  *opened_2d = false;
  if (use_d3d) {
    if (!hw_ready || !back) return false;
    return LockBackBuffer(out, pitch);
  }
  Begin2D();
  *opened_2d = true;
  if (!pixels || pixels_pitch <= 0) return false;
  *out = pixels;
  *pitch = pixels_pitch;
  return true;
}

void HiScreen16::EndScreenSource(bool opened_2d) {
  if (opened_2d)
    End2D();
  else
    UnlockBackBuffer();
}

bool HiScreen16::SaveScreenAsPcx(const char* file_name) {
  uint16_t* source = nullptr;
  int pitch = 0;
  bool opened_2d = false;
  if (!ScreenSource(&source, &pitch, &opened_2d)) {
    if (opened_2d) End2D();
    return false;
  }
  const bool saved =
      ::SavePixelsAsPcx(file_name, source, kWidth, kHeight, pitch, screen_pixel_format().layout());
  EndScreenSource(opened_2d);
  return saved;
}

bool HiScreen16::SaveScreenshot() {
  char name[32];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
  std::snprintf(name, sizeof name, "screen%0.2i.pcx", screenshot_counter_ % 100);
#pragma GCC diagnostic pop
  screenshot_counter_ = screenshot_counter_ % 100 + 1;
  return SaveScreenAsPcx(name);
}

bool HiScreen16::SavePixelsAsPcx(const char* file_name, const uint16_t* source, int w, int h) {
  return ::SavePixelsAsPcx(file_name, source, w, h, screen_pixel_format().layout());
}

size_t HiScreen16::EncodePcxToMemory(const uint16_t* source, int w, int h, uint8_t* out, size_t capacity) {
  size_t size = 0;
  if (!::EncodePcxToMemory(source, w, h, out, capacity, &size, screen_pixel_format().layout())) return 0;
  return size;
}

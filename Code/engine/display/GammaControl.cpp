/*
 * Scales the brightness of the screen through the gamma ramp of its primary surface. set_gamma
 * drives the rest: it attaches to the current front surface, builds a ramp from the clamped factor
 * and writes it.
 */
#include "engine/display/GammaControl.h"

#include <algorithm>

#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"
#include "engine/system/OSVersion.h"

namespace {

constexpr const char* kSource = "GammaControl";

void check(plat::HRESULT result, int line) { CFatalException::check(result, kSource, line, 0); }

}  // namespace

// Only the gamma interface is owned; the surface is borrowed.
CGammaControl::~CGammaControl() {
  if (gamma_interface) gamma_interface->Release();
}

CGammaControl* display_gamma = nullptr;

bool CGammaControl::is_supported() {
  if (os_version.is_nt() || !screen.ddraw) return false;
  plat::DDCAPS caps{};
  caps.dwSize = sizeof caps;
  const plat::HRESULT hr = screen.ddraw->GetCaps(&caps, nullptr);
  check(hr, __LINE__);
  return hr == plat::DD_OK && (caps.dwCaps2 & plat::DDCAPS2_PRIMARYGAMMA) != 0;
}

// Drops the old interface first, so a null surface or missing support leaves the control inactive.
void CGammaControl::attach(plat::DirectDrawSurface* s) {
  surface = s;
  if (gamma_interface) gamma_interface->Release();
  gamma_interface = nullptr;
  if (!surface || !is_supported()) return;
  if (surface->QueryGammaControl(&gamma_interface) != plat::DD_OK) {
    gamma_interface = nullptr;
    return;
  }
  read_ramp(&initial_ramp);
  ramp = initial_ramp;
  gamma = estimate_gamma(ramp);
}

void CGammaControl::read_ramp(plat::DDGAMMARAMP* out) {
  if (!gamma_interface) {
    CDebugWarning::report("Gamma control not active", kSource, __LINE__);
    return;
  }
  check(gamma_interface->GetGammaRamp(0, out), __LINE__);
}

void CGammaControl::write_ramp(const plat::DDGAMMARAMP* in) {
  if (!gamma_interface) {
    CDebugWarning::report("Gamma control not active", kSource, __LINE__);
    return;
  }
  check(gamma_interface->SetGammaRamp(0, in), __LINE__);
}

float CGammaControl::estimate_gamma(const plat::DDGAMMARAMP& r) {
  float sum = 0.0f;
  int n = 0;
  for (int i = 0; i < 256; ++i) {
    const float b = (float(r.red[i]) + float(r.green[i]) + float(r.blue[i])) / 65535.0f / 3.0f;
    // A black entry would divide by zero, so it is left out; a ramp with nothing but black gives
    // 1.0.
    if (b == 0.0f) continue;
    sum += (float(i) / 255.0f) / b;
    ++n;
  }
  return n ? sum / float(n) : 1.0f;
}

// The ramp is a straight line cut off at full brightness, not a power curve. With gamma 0.5 entry
// 255 becomes 32767; with 2.0 entry 128 already reaches 65535.
void CGammaControl::build_ramp(plat::DDGAMMARAMP* out) const {
  for (int i = 0; i < 256; ++i) {
    const float x = float(i) / 255.0f * gamma;
    const float scaled = x * 65535.0f;
    const int value = x >= 1.0f ? 65535 : std::clamp(static_cast<int>(scaled), 0, 65535);
    out->red[i] = out->green[i] = out->blue[i] = static_cast<plat::WORD>(value);
  }
}

void CGammaControl::set_gamma(float value) {
  if (os_version.is_nt()) return;
  // Must come before the assignment below, because attach can overwrite `gamma` with its estimate.
  attach(screen.front);
  gamma = std::clamp(value, kMinGamma, kMaxGamma);
  build_ramp(&ramp);
  write_ramp(&ramp);
}

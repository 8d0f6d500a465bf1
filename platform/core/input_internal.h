// The raw-input side of the DirectInput-like devices (plat/input.h): the synthesiser and the
// window layer hand every raw event and every change of the foreground window to the devices.
// Not a public header.
#pragma once
#include <cstdint>
#include "plat/types.h"

namespace plat::detail {

// A key (VK_ code, sided or plain) went down or up.
void input_device_key(uint32_t vk, bool down);
// The pointer is at (x, y) in client pixels of the backend's window, before any clipping; the
// motion since the last position goes to the acquired mice.
void input_device_pointer(int x, int y);
// Mouse button 0 left, 1 right, 2 middle.
void input_device_button(int button, bool down);
// The foreground window is now `foreground` (null: the program is inactive); foreground devices
// of other windows are lost. Called on the main thread by the window layer's activation.
void input_device_foreground(HWND foreground);
// Every key and button up, no motion, pointer position forgotten (the window system's reset).
void input_device_reset();

}  // namespace plat::detail

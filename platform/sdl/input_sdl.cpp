// Test support of the SDL2 backend's input: key and button events queued into SDL's own event
// queue, which the backend's event pump then delivers as the real devices' events.
#include <SDL.h>

#include <cstring>

#include "plat/backend.h"
#include "plat/input.h"
#include "plat/keys.h"

namespace plat {

namespace {

// Turns Windows virtual-key codes and button numbers into SDL events and pushes them into SDL's
// queue. A key goes through the scancode table first, and a code without an entry is refused, as
// is everything while another backend is in use. A true result means that SDL queued the event; it
// takes effect when the queue is next pumped.
SDL_Scancode scancode_of_vk(uint32_t vk) {
  // Letters form one run in both numberings, so 'C' is 'A' + 2 and becomes SDL_SCANCODE_A + 2.
  if (vk >= 'A' && vk <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A'));
  // SDL puts 0 after 9, so this run starts at 1 and 0 has its own case below.
  if (vk >= '1' && vk <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (vk - '1'));
  if (vk >= VK_F1 && vk <= VK_F12) return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (vk - VK_F1));
  switch (vk) {
    case '0': return SDL_SCANCODE_0;
    case VK_RETURN: return SDL_SCANCODE_RETURN;
    case VK_ESCAPE: return SDL_SCANCODE_ESCAPE;
    case VK_BACK: return SDL_SCANCODE_BACKSPACE;
    case VK_TAB: return SDL_SCANCODE_TAB;
    case VK_SPACE: return SDL_SCANCODE_SPACE;
    case VK_LEFT: return SDL_SCANCODE_LEFT;
    case VK_RIGHT: return SDL_SCANCODE_RIGHT;
    case VK_UP: return SDL_SCANCODE_UP;
    case VK_DOWN: return SDL_SCANCODE_DOWN;
    case VK_HOME: return SDL_SCANCODE_HOME;
    case VK_END: return SDL_SCANCODE_END;
    case VK_PRIOR: return SDL_SCANCODE_PAGEUP;
    case VK_NEXT: return SDL_SCANCODE_PAGEDOWN;
    case VK_INSERT: return SDL_SCANCODE_INSERT;
    case VK_DELETE: return SDL_SCANCODE_DELETE;
    // The modifier codes that name no side stand for the left key.
    case VK_SHIFT: case VK_LSHIFT: return SDL_SCANCODE_LSHIFT;
    case VK_RSHIFT: return SDL_SCANCODE_RSHIFT;
    case VK_CONTROL: case VK_LCONTROL: return SDL_SCANCODE_LCTRL;
    case VK_RCONTROL: return SDL_SCANCODE_RCTRL;
    case VK_MENU: case VK_LMENU: return SDL_SCANCODE_LALT;
    case VK_RMENU: return SDL_SCANCODE_RALT;
    case VK_ADD: return SDL_SCANCODE_KP_PLUS;
    case VK_SUBTRACT: return SDL_SCANCODE_KP_MINUS;
    case VK_OEM_4: return SDL_SCANCODE_LEFTBRACKET;
    case VK_OEM_6: return SDL_SCANCODE_RIGHTBRACKET;
    default: return SDL_SCANCODE_UNKNOWN;
  }
}

bool sdl_in_use() { return std::strcmp(backend_name(), "sdl") == 0; }

}  // namespace

bool sdl_push_key(uint32_t vk, bool down) {
  SDL_Scancode sc = scancode_of_vk(vk);
  if (!sdl_in_use() || sc == SDL_SCANCODE_UNKNOWN) return false;
  // Zeroed, so that fields left unset, such as the window id, are 0.
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  // The key symbol follows the current keyboard layout, unlike the scancode.
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  return SDL_PushEvent(&e) == 1;
}

bool sdl_push_mouse_button(int button, bool down, int window_x, int window_y) {
  // Indexed by button: 0 left, 1 right, 2 middle, the numbering the backend's event handler uses
  // too. The range check below guards this lookup.
  static constexpr Uint8 buttons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
  if (!sdl_in_use() || button < 0 || button > 2) return false;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = buttons[button];
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = window_x;
  e.button.y = window_y;
  return SDL_PushEvent(&e) == 1;
}

}  // namespace plat

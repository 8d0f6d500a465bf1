// CLockSet: the four critical sections that the game object owns and shares with the input
// threads.
//
// Owned by CGame (Game.h), which creates it first and deletes it last. Used by the asynchronous
// mouse (event queues, cursor on the front buffer, its device), the display (the cursor section
// around each hardware flip) and the keyboard facade and poller (the keyboard section).
//
// Rule: an input thread holds at most one of the four at a time; the main thread may take the
// cursor section while it holds the event section, never the other way round.
#pragma once
#include "plat/thread.h"

class CLockSet {
 public:
  CLockSet();
  virtual ~CLockSet();
  CLockSet(const CLockSet&) = delete;
  CLockSet& operator=(const CLockSet&) = delete;

  // In this order (initialised in it, deleted in the reverse order).
  plat::CriticalSection mouse_events;   // the asynchronous mouse's click and double-click lists
  plat::CriticalSection cursor;         // the cursor drawn on the front buffer; hardware flips
  plat::CriticalSection mouse_device;   // the mouse thread's state and its DI_Mouse
  plat::CriticalSection keyboard;       // the keyboard poller's state arrays and its DI_Keyboard
};

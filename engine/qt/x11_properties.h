#pragma once

// Window-manager hints that Qt does not set on X11. Only this folder's sources include Xlib; the
// window is passed as its X id (QWidget::winId()).

#include <cstdint>

namespace engine::x11 {

// True when the application runs on an X server (the xcb platform).
bool available();

// _NET_WM_STATE_SKIP_TASKBAR on or off.
void setSkipTaskbar(std::uintptr_t window, bool skip);
// _NET_WM_DESKTOP = 0xFFFFFFFF (every desktop) when `all`, else the current desktop.
void setOnAllDesktops(std::uintptr_t window, bool all);
// Hands the window to the window manager for a move with the left button (_NET_WM_MOVERESIZE),
// as if the button had gone down on the window's point (`grabX`, `grabY`), in device pixels from
// its top-left corner: the window keeps that point under the pointer. Lets go of the pointer
// first, as the protocol asks. False when the window manager does not move windows for clients.
bool startMove(std::uintptr_t window, int grabX, int grabY);

}  // namespace engine::x11

#pragma once

namespace rongfan::platform {

// Whether the desktop shows a window's transparent pixels as transparent, so
// that a window may draw a shape with a smooth edge: on X11 only while a
// compositing manager runs (it owns the selection _NET_WM_CM_S0), on the
// other platforms always. Without it, transparent pixels show black and a
// shaped window keeps to its mask.
bool translucentWindowsShow();

}  // namespace rongfan::platform

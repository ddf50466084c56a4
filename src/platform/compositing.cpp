/*
 * Reports whether the desktop will show a window's translucent pixels. Every platform except X11
 * answers true at once. On X11 it uses the Qt application's own XCB connection to ask whether some
 * client currently owns the _NET_WM_CM_S0 selection. A missing connection, a failed request or a
 * build without XCB answers false.
 */
#include "platform/compositing.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#ifdef RONGFAN_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace rongfan::platform {

bool translucentWindowsShow() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#ifdef RONGFAN_HAVE_XCB
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return false;
  constexpr std::string_view name = "_NET_WM_CM_S0";
  // The 1 asks only for an existing atom, so a server where the name was never interned answers
  // XCB_ATOM_NONE instead of creating it.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr);
  if (atom == nullptr) return false;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;  // nobody ever took it
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr);
  // An interned atom with owner XCB_NONE means the selection is currently unowned, for example
  // after the compositor exited.
  const bool composited = owner != nullptr && owner->owner != XCB_NONE;
  std::free(owner);
  return composited;
#else
  return false;
#endif
}

}  // namespace rongfan::platform

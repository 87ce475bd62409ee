#include "platform/gui/ActiveWindow.h"

#include "platform/GameProcess.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace Platform {
namespace {

template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
  XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The first 32-bit value of a property, when the window has it.
std::optional<uint32_t> CardinalProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type)
{
  if (property == XCB_ATOM_NONE)
    return std::nullopt;
  // Errors (a window that closed meanwhile) come back as an empty reply, never through a global handler.
  XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr),
      &std::free);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
    return std::nullopt;
  uint32_t value = 0;
  std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
  return value;
}

// The process id the active window names; nothing without a display or an active window.
std::optional<uint32_t> ActiveWindowProcess()
{
  if (!std::getenv("DISPLAY"))
    return std::nullopt;
  int screenNumber = 0;
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber),
                                                                           &xcb_disconnect);
  if (xcb_connection_has_error(connection.get()))
    return std::nullopt;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int i = 0; i < screenNumber && screens.rem; ++i)
    xcb_screen_next(&screens);
  if (!screens.rem)
    return std::nullopt;
  std::optional<uint32_t> active = CardinalProperty(connection.get(), screens.data->root,
                                                    InternAtom(connection.get(), "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  if (!active || *active == 0)
    return std::nullopt;
  return CardinalProperty(connection.get(), *active, InternAtom(connection.get(), "_NET_WM_PID"), XCB_ATOM_CARDINAL);
}

}  // namespace

bool IsPublishedGameInFront()
{
  std::optional<pid_t> game = PublishedGamePid();
  if (!game)
    return false;
  std::optional<uint32_t> pid = ActiveWindowProcess();
  return pid && pid_t(*pid) == *game;
}

}  // namespace Platform

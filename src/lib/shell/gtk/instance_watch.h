#pragma once

#include <glib.h>

#include <functional>

#include "shell/instance_channel.h"

namespace telv_desktop_lib::shell::gtk {

// Serves the first instance's socket from the GLib main loop in short
// turns, never blocking it: it watches the listening socket and the
// receiver's connections, wakes for the next connection limit, stops
// watching the listening socket while accepting is paused, and calls
// `on_handover` on the UI thread for each complete hand-over.
class InstanceWatch {
 public:
  InstanceWatch(InstanceClaim claim, std::function<void(Handover)> on_handover);
  InstanceWatch(const InstanceWatch&) = delete;
  InstanceWatch& operator=(const InstanceWatch&) = delete;
  ~InstanceWatch();

 private:
  static gboolean on_ready(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_timer(gpointer self);

  void serve();
  void watch_listener();
  void set_timer(HandoverReceiver::Clock::time_point when);

  InstanceClaim claim_;
  HandoverReceiver receiver_;
  std::function<void(Handover)> on_handover_;
  guint listen_source_ = 0;
  guint connections_source_ = 0;
  guint timer_source_ = 0;
};

}  // namespace telv_desktop_lib::shell::gtk

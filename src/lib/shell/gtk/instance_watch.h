#pragma once

#include <glib.h>

#include <functional>
#include <map>

#include "shell/instance_channel.h"

namespace telv_desktop_lib::shell::gtk {

// Serves the first instance's socket from the GLib main loop: never blocks
// the loop, drops a sender that stays silent past the receive limit, and
// calls `on_handover` on the UI thread for each complete hand-over.
class InstanceWatch {
 public:
  InstanceWatch(InstanceClaim claim, std::function<void(Handover)> on_handover);
  InstanceWatch(const InstanceWatch&) = delete;
  InstanceWatch& operator=(const InstanceWatch&) = delete;
  ~InstanceWatch();

 private:
  static gboolean on_listen_ready(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_connection_ready(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_expiry_check(gpointer self);

  InstanceClaim claim_;
  HandoverReceiver receiver_;
  std::function<void(Handover)> on_handover_;
  guint listen_source_ = 0;
  guint expiry_source_ = 0;
  std::map<int, guint> connection_sources_;
};

}  // namespace telv_desktop_lib::shell::gtk

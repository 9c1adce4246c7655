/*
 * Drives a HandoverReceiver from GLib sources: fd watches on the listening socket and on the
 * receiver's connections each call serve, and a one-shot timer wakes it at the receiver's next
 * deadline or when a paused accept may resume. While accepting is paused the listening watch is
 * removed, and the timer restores it before serving again. Every source carries this object as its
 * data, so the destructor removes them all.
 */
#include "shell/gtk/instance_watch.h"

#include <glib-unix.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace telv_desktop_lib::shell::gtk {

InstanceWatch::InstanceWatch(InstanceClaim claim, std::function<void(Handover)> on_handover)
    : claim_(std::move(claim)),
      receiver_(claim_.listen_fd()),
      on_handover_(std::move(on_handover)) {
  watch_listener();
  connections_source_ = g_unix_fd_add(receiver_.connections_fd(), G_IO_IN, &on_ready, this);
}

InstanceWatch::~InstanceWatch() {
  for (guint source : {listen_source_, connections_source_, timer_source_}) {
    if (source != 0) g_source_remove(source);
  }
}

void InstanceWatch::watch_listener() {
  if (listen_source_ == 0) {
    listen_source_ = g_unix_fd_add(claim_.listen_fd(), G_IO_IN, &on_ready, this);
  }
}

gboolean InstanceWatch::on_ready(gint, GIOCondition, gpointer data) {
  static_cast<InstanceWatch*>(data)->serve();
  return G_SOURCE_CONTINUE;
}

gboolean InstanceWatch::on_timer(gpointer data) {
  auto* self = static_cast<InstanceWatch*>(data);
  // Cleared first, since returning G_SOURCE_REMOVE ends this source and its id must not be removed
  // again.
  self->timer_source_ = 0;
  self->watch_listener();
  self->serve();
  return G_SOURCE_REMOVE;
}

void InstanceWatch::serve() {
  const auto now = HandoverReceiver::Clock::now();
  HandoverReceiver::Turn turn = receiver_.serve(now);
  std::optional<HandoverReceiver::Clock::time_point> wake = receiver_.next_deadline();
  if (turn.accept_paused_until) {
    if (listen_source_ != 0) g_source_remove(listen_source_);
    listen_source_ = 0;
    wake = wake ? std::min(*wake, *turn.accept_paused_until) : *turn.accept_paused_until;
  }
  if (wake) set_timer(*wake);
  // Last: a hand-over's callback may run a nested main loop.
  for (Handover& handover : turn.handovers) on_handover_(std::move(handover));
}

void InstanceWatch::set_timer(HandoverReceiver::Clock::time_point when) {
  if (timer_source_ != 0) g_source_remove(timer_source_);
  // Rounded up so the timer never fires before the deadline, e.g. 2.3 ms ahead waits 3 ms; a
  // deadline already past gives 0.
  const auto delay =
      std::chrono::ceil<std::chrono::milliseconds>(when - HandoverReceiver::Clock::now());
  timer_source_ =
      g_timeout_add(static_cast<guint>(std::max<std::int64_t>(delay.count(), 0)), &on_timer, this);
}

}  // namespace telv_desktop_lib::shell::gtk

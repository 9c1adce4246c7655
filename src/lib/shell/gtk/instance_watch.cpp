#include "shell/gtk/instance_watch.h"

#include <glib-unix.h>

#include <utility>
#include <vector>

namespace telv_desktop_lib::shell::gtk {
namespace {
constexpr std::chrono::milliseconds kReceiveLimit{10'000};
// How often open connections are checked against their limit.
constexpr guint kExpirySeconds = 1;
}  // namespace

InstanceWatch::InstanceWatch(InstanceClaim claim, std::function<void(Handover)> on_handover)
    : claim_(std::move(claim)),
      receiver_(claim_.listen_fd(), kReceiveLimit),
      on_handover_(std::move(on_handover)) {
  listen_source_ = g_unix_fd_add(claim_.listen_fd(), G_IO_IN, &on_listen_ready, this);
}

InstanceWatch::~InstanceWatch() {
  g_source_remove(listen_source_);
  for (const auto& [fd, source] : connection_sources_) g_source_remove(source);
  if (expiry_source_ != 0) g_source_remove(expiry_source_);
}

gboolean InstanceWatch::on_listen_ready(gint, GIOCondition, gpointer data) {
  auto* self = static_cast<InstanceWatch*>(data);
  for (int fd : self->receiver_.accept_pending(HandoverReceiver::Clock::now())) {
    self->connection_sources_[fd] = g_unix_fd_add(
        fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_connection_ready, self);
  }
  if (!self->connection_sources_.empty() && self->expiry_source_ == 0) {
    self->expiry_source_ = g_timeout_add_seconds(kExpirySeconds, &on_expiry_check, self);
  }
  return G_SOURCE_CONTINUE;
}

gboolean InstanceWatch::on_connection_ready(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<InstanceWatch*>(data);
  Handover handover;
  switch (self->receiver_.read(fd, handover)) {
    case HandoverReceiver::Progress::kPending:
      return G_SOURCE_CONTINUE;
    case HandoverReceiver::Progress::kDone:
      self->connection_sources_.erase(fd);
      self->on_handover_(std::move(handover));
      return G_SOURCE_REMOVE;
    case HandoverReceiver::Progress::kDropped:
      break;
  }
  self->connection_sources_.erase(fd);
  return G_SOURCE_REMOVE;
}

gboolean InstanceWatch::on_expiry_check(gpointer data) {
  auto* self = static_cast<InstanceWatch*>(data);
  for (int fd : self->receiver_.expire(HandoverReceiver::Clock::now())) {
    const auto found = self->connection_sources_.find(fd);
    if (found == self->connection_sources_.end()) continue;
    g_source_remove(found->second);
    self->connection_sources_.erase(found);
  }
  if (!self->connection_sources_.empty()) return G_SOURCE_CONTINUE;
  self->expiry_source_ = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace telv_desktop_lib::shell::gtk

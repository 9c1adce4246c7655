/*
 * Shows a tray icon through GtkStatusIcon and turns its button events into tray events. A press
 * reports a down click or a double click; a release reports an up click and, for the right button
 * or a left one when the options ask for it, first pops up the GTK menu built by set_menu. The
 * icon and the menu are owned here and released in the destructor.
 */
#include "shell/gtk/status_icon_tray.h"

#include <utility>

#include "shell/gtk/gtk_menu.h"
#include "shell/gtk/tray_pixbuf.h"

// GtkStatusIcon is deprecated, yet it is what XEmbed trays speak.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace telv_desktop_lib::shell::gtk {
namespace {

MouseButton button_of(guint button) {
  switch (button) {
    // Button 1 maps to left and 2 to middle; any other number is reported as right.
    case 1:
      return MouseButton::kLeft;
    case 2:
      return MouseButton::kMiddle;
    default:
      return MouseButton::kRight;
  }
}

}  // namespace

StatusIconTray::StatusIconTray(const TrayOptions& options, TraySinks sinks)
    : sinks_(std::move(sinks)), menu_on_left_click_(options.menu_on_left_click) {
  icon_ = gtk_status_icon_new();
  if (options.image) {
    GdkPixbuf* pixbuf = tray_pixbuf(*options.image);
    gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
    g_object_unref(pixbuf);
  }
  gtk_status_icon_set_tooltip_text(icon_, options.tooltip.c_str());
  g_signal_connect(icon_, "button-press-event", G_CALLBACK(&StatusIconTray::on_press), this);
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(&StatusIconTray::on_release), this);
  (void)set_menu(options.menu);
  gtk_status_icon_set_visible(icon_, TRUE);
}

StatusIconTray::~StatusIconTray() {
  // The handlers are disconnected first, so no event reaches the tray while it is being torn down.
  g_signal_handlers_disconnect_by_data(icon_, this);
  gtk_status_icon_set_visible(icon_, FALSE);
  g_object_unref(icon_);
  if (menu_ != nullptr) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

Status StatusIconTray::set_menu(const Menu& menu) {
  // The new menu is built before the old one is destroyed and its reference released.
  GtkWidget* built = build_gtk_menu(menu, [this](const std::string& id) {
    if (sinks_.on_menu) sinks_.on_menu(TrayMenuEvent{id});
  });
  if (menu_ != nullptr) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  menu_ = built;
  return {};
}

gboolean StatusIconTray::on_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<StatusIconTray*>(data);
  if (!self->sinks_.on_icon) return FALSE;
  // GTK delivers a plain press before the double press, so a double click reports a down click
  // first; a triple press reports nothing.
  if (event->type == GDK_2BUTTON_PRESS) {
    self->sinks_.on_icon(TrayDoubleClick{button_of(event->button)});
  } else if (event->type == GDK_BUTTON_PRESS) {
    self->sinks_.on_icon(TrayClick{button_of(event->button), ButtonState::kDown});
  }
  // With a sink present the event is always consumed, even when it was a triple press; without a
  // sink the handler returns FALSE.
  return TRUE;
}

gboolean StatusIconTray::on_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<StatusIconTray*>(data);
  const MouseButton button = button_of(event->button);
  const bool opens_menu =
      button == MouseButton::kRight || (button == MouseButton::kLeft && self->menu_on_left_click_);
  if (opens_menu && self->menu_ != nullptr) {
    // The menu opens before the up click is reported.
    gtk_menu_popup_at_pointer(GTK_MENU(self->menu_), reinterpret_cast<GdkEvent*>(event));
  }
  if (self->sinks_.on_icon) self->sinks_.on_icon(TrayClick{button, ButtonState::kUp});
  return TRUE;
}

}  // namespace telv_desktop_lib::shell::gtk

G_GNUC_END_IGNORE_DEPRECATIONS

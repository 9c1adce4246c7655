/*
 * Turns a Menu into a GtkMenu: each MenuItem becomes a labelled item whose activate signal calls
 * the shared callback with its id, and every other entry becomes a separator. The callback lives
 * on the heap, owned by the menu widget, so it is freed with the menu.
 */
#include "shell/gtk/gtk_menu.h"

#include <utility>

namespace telv_desktop_lib::shell::gtk {
namespace {

using Chosen = std::function<void(const std::string&)>;

struct ItemData {
  std::string id;
  Chosen* on_chosen;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  (*item->on_chosen)(item->id);
}

void free_item(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

void free_chosen(gpointer data) { delete static_cast<Chosen*>(data); }

}  // namespace

GtkWidget* build_gtk_menu(const Menu& menu, Chosen on_chosen) {
  GtkWidget* widget = gtk_menu_new();
  // Takes ownership of the floating reference, giving the caller a full one.
  g_object_ref_sink(widget);
  auto* chosen = new Chosen(std::move(on_chosen));
  g_object_set_data_full(G_OBJECT(widget), "telv-on-chosen", chosen, &free_chosen);
  for (const MenuEntry& entry : menu.entries) {
    GtkWidget* child = nullptr;
    if (const auto* item = std::get_if<MenuItem>(&entry)) {
      // Plain labels: an underscore in the page's text stays an underscore.
      child = gtk_menu_item_new_with_label(item->text.c_str());
      // Each item's ItemData is deleted when its signal closure is destroyed.
      g_signal_connect_data(child, "activate", G_CALLBACK(&on_activate),
                            new ItemData{item->id, chosen}, &free_item, GConnectFlags{});
    } else {
      child = gtk_separator_menu_item_new();
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(widget), child);
    gtk_widget_show(child);
  }
  return widget;
}

}  // namespace telv_desktop_lib::shell::gtk

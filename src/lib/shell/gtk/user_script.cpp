/*
 * Adds a script that runs at document start in the given frames, in the page's own world or in a
 * named isolated world.
 */
#include "shell/gtk/user_script.h"

namespace telv_desktop_lib::shell::gtk {

void add_document_start_script(WebKitUserContentManager* manager, const char* source,
                               const char* world, WebKitUserContentInjectedFrames frames) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                   nullptr, nullptr)
          : webkit_user_script_new_for_world(source, frames,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager keeps its own reference to the script, so this one is released at once.
  webkit_user_script_unref(script);
}

}  // namespace telv_desktop_lib::shell::gtk

#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/backend.h"

namespace telv_desktop_lib::shell::gtk {

// The page-call channel of one webview. The page's world gets the invoke
// function; a relay in an isolated world, top frame only, carries its calls
// to the native side as DOM events and brings the replies back. Frames can
// reach neither the relay's world nor the message handler.
class PageChannel {
 public:
  // Installs the invoke function, then `initialization_script`, then the
  // relay, all at document start in the top frame only.
  PageChannel(WebKitUserContentManager* manager, WebKitWebView* view, std::string label,
              const std::string& initialization_script, Backend& backend,
              const PageCallHandler& handler);
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;
  ~PageChannel();

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);

  WebKitUserContentManager* manager_;
  WebKitWebView* view_;
  std::string label_;
  Backend& backend_;
  const PageCallHandler& handler_;
  gulong signal_ = 0;
};

}  // namespace telv_desktop_lib::shell::gtk

#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/result.h"

namespace telv_desktop_lib::shell {

// Answers a page's call once, on the UI thread: a value resolves the page's
// promise, an error rejects it with the error's text as a JSON string.
using Reply = std::function<void(Result<nlohmann::json>)>;

// A call made through the page-side invoke function
// window.__telvShell.invoke(name, args), as the engine delivers it.
struct PageCall {
  std::string webview_label;
  // The calling page's URL as the engine reports it (never taken from the
  // message); none when the engine cannot say.
  std::optional<std::string> page_url;
  bool from_top_frame = false;
  std::string command;
  nlohmann::json args;  // an object of named arguments, or null
};

// Delivered by the backend on the UI thread; the shell admits or refuses it.
using PageCallHandler = std::function<void(PageCall, Reply)>;

// An admitted call, as the page-command handler or a component sees it.
class CommandCall {
 public:
  CommandCall(std::string name, nlohmann::json args, std::string webview_label, Reply reply)
      : name_(std::move(name)),
        args_(std::move(args)),
        webview_label_(std::move(webview_label)),
        reply_(std::move(reply)) {}

  const std::string& name() const { return name_; }
  const nlohmann::json& args() const { return args_; }
  const std::string& webview_label() const { return webview_label_; }

  // Each call is answered at most once; later answers are dropped.
  void resolve(nlohmann::json value) { answer(std::move(value)); }
  void reject(std::string message) { answer(make_error(std::move(message))); }
  bool answered() const { return !reply_; }

 private:
  void answer(Result<nlohmann::json> result) {
    if (!reply_) return;
    auto reply = std::move(reply_);
    reply_ = nullptr;
    reply(std::move(result));
  }

  std::string name_;
  nlohmann::json args_;
  std::string webview_label_;
  Reply reply_;
};

}  // namespace telv_desktop_lib::shell

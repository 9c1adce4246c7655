/*
 * Wires a NotificationService into the application. Setup registers NotificationState and starts
 * the service with a sink that queues actions. A delivery thread, created with the first action,
 * drains the queue into the state's handlers. Stopping sets a flag under the queue lock, wakes
 * that thread and joins it. Pages get a substitute Notification and one command.
 */
#include "shell/notification_component.h"

#include <cassert>
#include <utility>

#include "shell/application.h"

namespace telv_desktop_lib::shell {
namespace {

// Stands in for the page's own Notification. No capability of this program
// grants a page the component's notify command, so the page hears "denied"
// rather than a permission that would show nothing.
constexpr const char* kPageScript = R"js((function () {
  var shell = window.__telvShell;
  if (!shell) return;
  var invoke = shell.invoke;
  function fire(target, type) {
    var event = new Event(type);
    target.dispatchEvent(event);
    if (typeof target["on" + type] === "function") target["on" + type](event);
  }
  class Notification extends EventTarget {
    constructor(title, options) {
      super();
      var settings = options || {};
      this.title = String(title);
      this.body = settings.body === undefined ? "" : String(settings.body);
      this.onclick = this.onshow = this.onerror = this.onclose = null;
      var self = this;
      invoke("plugin:notification|notify", { options: { title: this.title, body: this.body } })
        .then(function () { fire(self, "show"); }, function () { fire(self, "error"); });
    }
    static get permission() { return "denied"; }
    static requestPermission(callback) {
      var answer = Promise.resolve("denied");
      if (typeof callback === "function") answer.then(callback);
      return answer;
    }
    close() {}
  }
  Object.defineProperty(window, "Notification", { value: Notification, writable: true, configurable: true });
})();)js";

}  // namespace

NotificationComponent::NotificationComponent(std::unique_ptr<NotificationService> service)
    : service_(std::move(service)) {}

// A second stop, after on_exit, finds the thread already joined or never started.
NotificationComponent::~NotificationComponent() { stop_delivery(); }

// Actions that come after the loop has ended have nowhere to lead.
void NotificationComponent::on_exit(Application&) { stop_delivery(); }

void NotificationComponent::stop_delivery() {
  {
    std::lock_guard lock(queue_lock_);
    // The delivery thread returns as soon as it sees this flag, so actions still queued are
    // dropped.
    stopping_ = true;
  }
  queue_changed_.notify_all();
  // The flag is set and the thread woken before the join, or its wait would never end.
  if (delivery_.joinable()) delivery_.join();
}

Status NotificationComponent::setup(Application& app) {
  assert(app.is_ui_thread());
  app.manage_state<NotificationState>(*service_);
  // `state_` is set before `start` hands out the sink, since the first action starts the thread
  // that reads it.
  state_ = &app.state<NotificationState>();
  const AppDescription& description = app.description();
  // The server knows the program by its product name, or by the package name when there is none.
  return service_->start(description.product_name.value_or(description.package.name),
                         [this](NotificationActionEvent event) { enqueue(std::move(event)); });
}

bool NotificationComponent::has_command(std::string_view command) const {
  return command == "is_permission_granted";
}

void NotificationComponent::handle_command(Application& app, CommandCall& call) {
  assert(app.is_ui_thread());
  (void)app;
  // The page's permission question is answered by whether a notification server is present.
  if (call.name() == "is_permission_granted") call.resolve(service_->server_present());
}

std::string NotificationComponent::page_script() const { return kPageScript; }

void NotificationComponent::enqueue(NotificationActionEvent event) {
  {
    std::lock_guard lock(queue_lock_);
    // Actions arriving after stopping are dropped, and no thread is started for them.
    if (stopping_) return;
    queue_.push_back(std::move(event));
    // Started with the first action: most runs never see one.
    if (!delivery_.joinable()) delivery_ = std::thread([this] { deliver_actions(); });
  }
  queue_changed_.notify_all();
}

void NotificationComponent::deliver_actions() {
  std::unique_lock lock(queue_lock_);
  for (;;) {
    queue_changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    NotificationActionEvent event = std::move(queue_.front());
    queue_.pop_front();
    // The lock is released while handlers run, so `enqueue` is not held up by slow handlers.
    lock.unlock();
    state_->deliver(event);
    lock.lock();
  }
}

}  // namespace telv_desktop_lib::shell

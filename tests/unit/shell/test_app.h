#pragma once

#include <functional>
#include <memory>

#include "config/app_description.h"
#include "shell/builder.h"
#include "shell/memory/memory_backend.h"
#include "shell/memory/memory_notifications.h"
#include "shell/notification_component.h"

namespace telv_desktop_lib::testing {

// An application on the in-memory backend with the real description and
// the notification component on the in-memory server. The test thread is
// its UI thread.
struct TestApp {
  shell::memory::MemoryBackend* backend = nullptr;
  shell::memory::MemoryNotifications* notifications = nullptr;
  std::shared_ptr<shell::Application> app;
};

inline AppDescription test_description() {
  Result<AppDescription> description = build_app_context(embedded_assets());
  return std::move(description).value();
}

// `configure` adds components and handlers before the build; `prepare` sees
// the backend first (to make requests fail, for instance).
inline Result<TestApp> build_test_app(
    const std::function<void(shell::Builder&)>& configure = {},
    const std::function<void(shell::memory::MemoryBackend&)>& prepare = {}) {
  auto backend = std::make_unique<shell::memory::MemoryBackend>();
  auto notifications = std::make_unique<shell::memory::MemoryNotifications>();
  TestApp test{backend.get(), notifications.get(), nullptr};
  if (prepare) prepare(*backend);
  shell::Builder builder(std::move(backend));
  builder.add_component(std::make_unique<shell::NotificationComponent>(std::move(notifications)));
  if (configure) configure(builder);
  Result<std::shared_ptr<shell::Application>> app = builder.build(test_description());
  if (!app) return app.error();
  test.app = std::move(*app);
  return test;
}

inline TestApp make_test_app(const std::function<void(shell::Builder&)>& configure = {}) {
  return build_test_app(configure).value();
}

}  // namespace telv_desktop_lib::testing

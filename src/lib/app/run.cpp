/*
 * Starts the desktop application: parses the app URL, gives a shell builder the platform
 * components present plus the window-state component, the page command handler, the main-window
 * close handler and a one-time setup, builds the app description on a thread with a large stack,
 * then builds and runs the app and leaves the process with its exit code. An unparsable URL, a
 * failed thread start or a failed build ends the process through stop; a failed description ends
 * it with code 101.
 */
#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/setup_app.h"
#include "build_settings.h"
#include "desktop/main_window.h"
#include "desktop/page_commands.h"
#include "desktop/second_instance.h"
#include "desktop/text_file.h"
#include "desktop/window_state.h"
#include "shell/builder.h"
#include "support/stop.h"
#include "web/url.h"

namespace telv_desktop_lib {

namespace {

// 8 * 1024 * 1024 is 8,388,608 bytes.
constexpr std::size_t kDescriptionStack = 8 * 1024 * 1024;

struct DescriptionJob {
  DescriptionBuilder build;
  // Empty until the thread has stored what the builder returned.
  std::optional<Result<AppDescription>> result;
};

// Has the void*(void*) signature pthread_create needs; the job lives in describe's frame, which
// outlives the thread because describe joins it.
void* build_description(void* argument) {
  auto* job = static_cast<DescriptionJob*>(argument);
  job->result.emplace(job->build());
  return nullptr;
}

// The description is built on its own thread with an 8 MiB stack.
AppDescription describe(DescriptionBuilder build) {
  DescriptionJob job{std::move(build), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failed = pthread_attr_setstacksize(&attributes, kDescriptionStack);
  pthread_t thread;
  // A thread is only created if the stack size was accepted, so one error code covers both steps.
  if (failed == 0) failed = pthread_create(&thread, &attributes, build_description, &job);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(failed));
  }
  // Joining before reading job.result is what makes the thread's write visible here.
  pthread_join(thread, nullptr);
  // A missing result and a failed result both print a reason and leave with 101.
  if (!job.result || !*job.result) {
    const std::string reason = job.result ? job.result->error().message : "no description";
    std::fprintf(stderr, "failed to create the generated application description: %s\n",
                 reason.c_str());
    leave_process(101);
  }
  return std::move(**job.result);
}

}  // namespace

int start(StartInputs inputs) {
  Result<web::Url> parsed = web::parse_url(inputs.app_url);
  if (!parsed) stop("TELV_APP_URL is not a valid URL: " + parsed.error().message);
  AppUrl app_url{std::move(*parsed)};

  PlatformComponents& components = inputs.components;
  shell::Builder builder(std::move(inputs.backend));
  // The single-instance factory takes the second-instance handler; the other factories take
  // nothing, and any that are empty are skipped.
  if (components.single_instance) {
    builder.add_component(components.single_instance(second_instance_handler(app_url)));
  }
  for (const PlatformComponents::Factory* factory :
       {&components.deep_links, &components.notifications, &components.opener}) {
    if (*factory) builder.add_component((*factory)());
  }
  builder.add_component(
      std::make_unique<WindowStateComponent>(std::move(inputs.config_folder), kStateAll));
  if (components.updater) builder.add_component(components.updater());
  builder.set_page_command_handler(handle_page_command);
  builder.add_window_event_handler(on_main_window_close);
  builder.set_setup(setup_app_once(std::move(app_url)));

  // The description is built only after every component and handler is registered, and just before
  // the build that consumes it.
  AppDescription description = describe(std::move(inputs.build_description));

  Result<std::shared_ptr<shell::Application>> app = builder.build(std::move(description));
  if (!app) stop("error while building telv: " + app.error().message);
  return (*app)->run();
}

void run(std::unique_ptr<shell::Backend> backend, PlatformComponents components) {
  const int code = start(StartInputs{
      .app_url = build_settings::kAppUrl,
      .backend = std::move(backend),
      .components = std::move(components),
      .build_description = [] { return build_app_context(embedded_assets()); },
      .config_folder = user_config_folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
  });
  // run never returns normally: it leaves the process with the code the app's run returned.
  leave_process(code);
}

}  // namespace telv_desktop_lib

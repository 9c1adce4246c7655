/*
 * Starts the background update thread with POSIX threads. A heap-allocated shared_ptr to the
 * application is passed as the thread argument and adopted by the new thread, which keeps the
 * application alive while the loop runs. The caller gives up ownership only after pthread_create
 * has succeeded.
 */
#include "update/update_thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>

#include "update/update_check.h"

namespace telv_desktop_lib {
namespace {

constexpr std::size_t kUpdateThreadStack = 2 * 1024 * 1024;

void* update_thread_main(void* argument) {
  // The thread owns the handle from here on, so it is freed if the loop ever unwinds.
  const std::unique_ptr<std::shared_ptr<shell::Application>> app(
      static_cast<std::shared_ptr<shell::Application>*>(argument));
  update_check_loop(**app);
}

}  // namespace

Status start_update_thread(shell::Application& app) {
  auto handle = std::make_unique<std::shared_ptr<shell::Application>>(app.shared_from_this());
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failed = pthread_attr_setstacksize(&attributes, kUpdateThreadStack);
  if (failed == 0) failed = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  if (failed == 0) failed = pthread_create(&thread, &attributes, update_thread_main, handle.get());
  pthread_attr_destroy(&attributes);
  // On any failure the handle is still owned here and freed on return; strerror turns the pthread
  // code into text.
  if (failed != 0) return make_error(std::strerror(failed));
  (void)handle.release();
  return {};
}

}  // namespace telv_desktop_lib

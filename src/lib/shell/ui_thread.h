#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "shell/backend.h"
#include "support/result.h"

namespace telv_desktop_lib::shell {

inline constexpr const char* kLoopEndedError = "the event loop has ended";

namespace detail {

template <class R>
struct AsResult {
  using type = Result<R>;
};
template <class T>
struct AsResult<Result<T>> {
  using type = Result<T>;
};
template <>
struct AsResult<void> {
  using type = Status;
};

template <class F>
using CallResult = typename AsResult<std::invoke_result_t<F&>>::type;

template <class F>
CallResult<F> invoke_as_result(F& fn) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    fn();
    return Status{};
  } else {
    return fn();
  }
}

// The answer of one posted call. Whoever finishes first wins: the call, or
// the destruction of a task the loop dropped without running it.
template <class Out>
class CallSlot {
 public:
  void finish(Out out) {
    {
      std::lock_guard lock(mutex_);
      if (out_) return;
      out_.emplace(std::move(out));
    }
    done_.notify_all();
  }
  Out wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return out_.has_value(); });
    return std::move(*out_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<Out> out_;
};

template <class F>
class PostedCall {
 public:
  PostedCall(F fn, std::shared_ptr<CallSlot<CallResult<F>>> slot)
      : fn_(std::move(fn)), slot_(std::move(slot)) {}
  PostedCall(const PostedCall&) = delete;
  PostedCall& operator=(const PostedCall&) = delete;
  ~PostedCall() { slot_->finish(make_error(kLoopEndedError)); }
  void run() { slot_->finish(invoke_as_result(fn_)); }

 private:
  F fn_;
  std::shared_ptr<CallSlot<CallResult<F>>> slot_;
};

}  // namespace detail

// Runs `fn` on the UI thread and gives back its answer: at once on the UI
// thread, else posted and waited for. A caller off the UI thread must hold
// no lock the UI thread may take. When the loop has ended, or ends before
// running it, the answer is the error kLoopEndedError.
template <class F>
detail::CallResult<F> call_on_ui_thread(Backend& backend, F fn) {
  if (backend.is_ui_thread()) return detail::invoke_as_result(fn);
  using Out = detail::CallResult<F>;
  auto slot = std::make_shared<detail::CallSlot<Out>>();
  auto call = std::make_shared<detail::PostedCall<F>>(std::move(fn), slot);
  Status posted = backend.post_to_ui([call] { call->run(); });
  call.reset();
  if (!posted) return posted.error();
  return slot->wait();
}

}  // namespace telv_desktop_lib::shell

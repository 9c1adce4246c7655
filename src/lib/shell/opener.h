#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/component.h"
#include "support/result.h"

namespace telv_desktop_lib::shell {

// Opens a URL with the system's default handler for its scheme.
class Opener {
 public:
  using Done = std::function<void(Status)>;
  virtual ~Opener() = default;
  // UI thread. `done` hears the outcome later, on the UI thread.
  virtual void open(const std::string& url, Done done) = 0;
};

// The opener component's state, found by type once the component is set up.
struct OpenerState {
  std::shared_ptr<Opener> opener;
};

// The opener component: registers OpenerState. It adds no page script and
// no command of its own.
class OpenerComponent final : public Component {
 public:
  explicit OpenerComponent(std::shared_ptr<Opener> opener) : opener_(std::move(opener)) {}
  std::string_view name() const override { return "opener"; }
  Status setup(Application& app) override;

 private:
  std::shared_ptr<Opener> opener_;
};

}  // namespace telv_desktop_lib::shell

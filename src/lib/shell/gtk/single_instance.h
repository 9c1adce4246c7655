#pragma once

#include <memory>

#include "shell/component.h"
#include "shell/gtk/instance_watch.h"
#include "shell/single_instance.h"

namespace telv_desktop_lib::shell::gtk {

// The single-instance component: the first process holds the lock and
// listens; a later one hands over its command line and exits with code 0.
class SingleInstance final : public Component {
 public:
  explicit SingleInstance(SecondInstanceCallback callback) : callback_(std::move(callback)) {}

  std::string_view name() const override { return "single-instance"; }
  Status setup(Application& app) override;

 private:
  SecondInstanceCallback callback_;
  std::unique_ptr<InstanceWatch> watch_;
};

SingleInstanceFactory single_instance_factory();

}  // namespace telv_desktop_lib::shell::gtk

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/component.h"

namespace telv_desktop_lib::shell {

class Application;

// What a later launch of the program hands over to the running one.
struct SecondLaunch {
  std::vector<std::string> args;  // argv, the program's path first
  std::string working_directory;
};

// Called on the UI thread of the running instance for each later launch.
using SecondInstanceCallback = std::function<void(Application&, const SecondLaunch&)>;

// Makes the single-instance component. Its set-up hands a later launch over
// to the running instance and ends that process with exit code 0.
using SingleInstanceFactory = std::function<std::unique_ptr<Component>(SecondInstanceCallback)>;

}  // namespace telv_desktop_lib::shell

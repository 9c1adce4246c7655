/*
 * Makes the first process of an application hold the instance claim and watch for handovers, while
 * a later process makes its claim with its working directory and arguments and then leaves. Each
 * handover reaches the callback as a SecondLaunch carrying those arguments and that directory.
 */
#include "shell/gtk/single_instance.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "config/app_description.h"
#include "shell/application.h"
#include "shell/gtk/relaunch.h"
#include "support/stop.h"

namespace telv_desktop_lib::shell::gtk {
namespace {

std::string working_directory() {
  std::vector<char> buffer(4096);
  // The buffer doubles on ERANGE; any other failure gives an empty directory, which is still
  // handed over.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

Status SingleInstance::setup(Application& app) {
  const std::string& identifier = app.description().identifier;
  auto folder = instance_folder(std::getenv("XDG_RUNTIME_DIR"), "/tmp", identifier, ::geteuid());
  if (!folder) return folder.error();
  auto claim =
      InstanceClaim::claim(*folder, identifier, Handover{working_directory(), running_arguments()});
  if (!claim) return claim.error();
  // A process that is not first leaves here with status 0 and never creates a watch.
  if (!claim->is_first()) leave_process(0);
  watch_ =
      std::make_unique<InstanceWatch>(std::move(claim).value(), [this, &app](Handover handover) {
        callback_(app, SecondLaunch{std::move(handover.arguments),
                                    std::move(handover.working_directory)});
      });
  return {};
}

SingleInstanceFactory single_instance_factory() {
  return [](SecondInstanceCallback callback) -> std::unique_ptr<Component> {
    return std::make_unique<SingleInstance>(std::move(callback));
  };
}

}  // namespace telv_desktop_lib::shell::gtk

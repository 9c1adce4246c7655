#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "shell/component.h"
#include "update/http_transport.h"
#include "update/staged_executable.h"
#include "update/updater.h"

namespace telv_desktop_lib {

// Where and how checks reach the update endpoint; registered as shared state
// by the updater component.
struct UpdaterEnvironment {
  std::string manifest_url;  // the build setting TELV_UPDATE_URL
  std::shared_ptr<HttpTransport> transport;
  // The program file, as read at start: once replaced, the running process's
  // own link to it names a deleted file.
  std::filesystem::path executable;
  UpdateLimits limits{};
  // What the checks stage beside it; removed on the way out of the process.
  std::shared_ptr<StagedFiles> staged_files = std::make_shared<StagedFiles>();
};

// Removes what earlier runs staged beside the program when it is set up
// (never what another run still downloads, which it holds locked), and what
// this one staged when the program leaves.
class UpdaterComponent : public shell::Component {
 public:
  explicit UpdaterComponent(UpdaterEnvironment environment)
      : environment_(std::move(environment)) {}

  std::string_view name() const override { return "updater"; }
  Status setup(shell::Application& app) override;

 private:
  UpdaterEnvironment environment_;
};

}  // namespace telv_desktop_lib

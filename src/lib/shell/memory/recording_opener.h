#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/opener.h"

namespace telv_desktop_lib::shell::memory {

// Records every URL it is asked to open and answers at once: success, or
// the error the test set.
class RecordingOpener final : public Opener {
 public:
  void open(const std::string& url, Done done) override;

  const std::vector<std::string>& opened() const { return opened_; }
  void fail_with(std::string error) { failure_ = std::move(error); }

 private:
  std::vector<std::string> opened_;
  std::optional<std::string> failure_;
};

}  // namespace telv_desktop_lib::shell::memory

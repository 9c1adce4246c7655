#include <cstdio>

#include "build_settings.h"

int main() {
  std::printf("telv, built for %.*s\n", static_cast<int>(telv_desktop_lib::build_settings::kAppUrl.size()),
              telv_desktop_lib::build_settings::kAppUrl.data());
  return 0;
}

#include <cstdio>

#include "build_settings.h"

int main() {
  std::printf("telv, built for %s\n", telv_desktop_lib::build_settings::kAppUrl);
  return 0;
}

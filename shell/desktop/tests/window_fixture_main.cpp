// The window shell as shipped, serving the test pages instead of the product's page.
//   domivel-window-fixture [PAGE]   (PAGE inside the test pages, default index.html)
#include "fixture_pages.hpp"
#include "shell_config.hpp"
#include "window_backend.hpp"
#include "window_icon.hpp"

int main(int argc, char** argv) {
  using namespace domivel::desktop;
  ShellConfig config = shell_config();
  if (argc > 1) config.windows[0].url = argv[1];
  const auto backend = make_platform_backend(config);
  return run_shell(*backend, config, fixture_pages(), WindowIcon{window_icon_png()});
}

// Entry point of the desktop program: builds the compiled-in configuration and embedded page,
// then runs the window shell until its window is closed. No command-line options are read.
#include "domivel/assets/embedded_ui.hpp"
#include "window_icon.hpp"
#include "shell_config.hpp"
#include "window_backend.hpp"

int main() {
  using namespace domivel::desktop;
  constexpr ShellConfig config = shell_config();
  const auto& files = domivel::assets::embedded_ui();

  // Offline build (DOMIVEL_WITH_DATASERVICE): the local data service starts here, in-process,
  // as an object that lives until the window shell returns, so the page finds it listening.

  const auto backend = make_platform_backend(config);
  return run_shell(*backend, config, files, WindowIcon{window_icon_png()});
}

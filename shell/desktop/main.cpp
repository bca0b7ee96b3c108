// Entry point of the desktop program: builds the compiled-in configuration and embedded page,
// then runs the window shell until its window is closed. No command-line options are read.
#include "domivel/assets/embedded_ui.hpp"
#include "window_icon.hpp"
#include "shell_config.hpp"
#include "window_backend.hpp"

#ifdef DOMIVEL_LOCAL_SERVICE_PORT
#include <csignal>

#include "local_service/embedded_service.hpp"
#endif

int main() {
  using namespace domivel::desktop;
  constexpr ShellConfig config = shell_config();
  const auto& files = domivel::assets::embedded_ui();

  StartupStep before_pages;
#ifdef DOMIVEL_LOCAL_SERVICE_PORT
  // Offline build: the local data service runs in this process until the window shell returns.
  // It starts once the display is known to work, so a failed start leaves no data folder behind.
  std::signal(SIGPIPE, SIG_IGN);  // a page that goes away mid-answer must not end the program
  EmbeddedDataService service(DOMIVEL_LOCAL_SERVICE_PORT);
  before_pages = [&service] { return service.start(); };
#endif

  const auto backend = make_platform_backend(config);
  return run_shell(*backend, config, files, WindowIcon{window_icon_png()}, before_pages);
}

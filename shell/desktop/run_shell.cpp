// Runs a window backend and turns a failure into the program's fatal message and exit status.
#include <iostream>

#include "window_backend.hpp"

namespace domivel::desktop {

int run_shell(WindowBackend& backend, const ShellConfig& config, const assets::AssetTable& files,
              const WindowIcon& icon, const StartupStep& before_pages) {
  const RunOutcome outcome = backend.run(config, files, icon, before_pages);
  if (outcome.succeeded()) return 0;
  std::cerr << "erreur lors de l'execution de l'application " << backend.name() << " : "
            << *outcome.failure << std::endl;
  return 1;
}

}  // namespace domivel::desktop

// The seam between the entry point and a platform's window shell: the entry point builds the
// configuration and the embedded files and hands them to one backend.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "shell_config.hpp"

namespace domivel::assets {
class AssetTable;
}

namespace domivel::desktop {

// The window icon as PNG bytes (32 × 32, RGBA).
struct WindowIcon {
  std::span<const unsigned char> png;
};

// How a run ended: normally (the last window closed or the process was asked to stop), or with
// the reason the shell could not start or run.
struct RunOutcome {
  std::optional<std::string> failure;

  static RunOutcome finished() { return {}; }
  static RunOutcome failed(std::string description) { return {std::move(description)}; }
  bool succeeded() const noexcept { return !failure.has_value(); }
};

// Work done once the platform is up and before any page loads (the offline build starts its
// data service here, so the page finds it). Returns why the program cannot go on, or nothing.
using StartupStep = std::function<std::optional<std::string>()>;

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Names the shell in fatal messages, e.g. "Domivel (GTK/WebKitGTK)".
  virtual std::string name() const = 0;
  // Runs `before_pages` (when set), opens the configured windows and runs the event loop until
  // they are closed.
  virtual RunOutcome run(const ShellConfig& config, const assets::AssetTable& files,
                         const WindowIcon& icon, const StartupStep& before_pages) = 0;
};

// The backend of the platform this program was built for.
std::unique_ptr<WindowBackend> make_platform_backend(const ShellConfig& config);

// Runs the backend; on failure writes the fatal message to stderr. Returns the exit status.
int run_shell(WindowBackend& backend, const ShellConfig& config, const assets::AssetTable& files,
              const WindowIcon& icon, const StartupStep& before_pages = {});

}  // namespace domivel::desktop

// Picks the window shell of the platform this program is built for.
#include "gtk/gtk_webkit_backend.hpp"

namespace domivel::desktop {

std::unique_ptr<WindowBackend> make_platform_backend(const ShellConfig& config) {
  return std::make_unique<gtk::GtkWebKitBackend>(config.product_name);
}

}  // namespace domivel::desktop

// The Linux window shell: GTK 3 windows hosting WebKitGTK web views.
#pragma once

#include "window_backend.hpp"

namespace domivel::desktop::gtk {

class GtkWebKitBackend final : public WindowBackend {
 public:
  explicit GtkWebKitBackend(std::string_view product_name);
  std::string name() const override;
  RunOutcome run(const ShellConfig& config, const assets::AssetTable& files,
                 const WindowIcon& icon, const StartupStep& before_pages) override;

 private:
  std::string product_name_;
};

}  // namespace domivel::desktop::gtk

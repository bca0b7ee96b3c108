// The desktop program's compiled-in configuration: product identity, the one window and what
// the page may hand to the system. Plain data, fixed at build time.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace domivel::desktop {

struct LogicalSize {
  int width;
  int height;
};

struct LogicalPosition {
  int x;
  int y;
};

enum class WindowTheme { light, dark };

struct WindowConfig {
  std::string_view label;
  std::string_view url;  // path of the start page inside the embedded files
  std::string_view title;
  LogicalSize inner_size;
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  std::optional<LogicalPosition> position;  // unset: the window manager places the window
  bool centered;
  bool resizable;
  bool minimizable;
  bool maximizable;
  bool closable;
  bool decorated;
  bool visible;
  bool focused;
  bool fullscreen;
  bool maximized;
  bool transparent;
  bool always_on_top;
  bool skip_taskbar;
  bool content_protected;
  bool file_drop_enabled;
  std::optional<WindowTheme> theme;           // unset: follows the desktop
  std::optional<std::string_view> user_agent;  // unset: the web view's own
};

struct ShellConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view description;
  // Reverse-domain name; names the web view's data folder and the per-user folders.
  std::string_view identifier;
  std::array<WindowConfig, 1> windows;
  // URLs the page may open with the system's handler; everything else stays inside.
  std::string_view external_open_pattern;
  // No policy: pages are served without a Content-Security-Policy header.
  std::optional<std::string_view> content_security_policy;
};

inline constexpr ShellConfig shell_config() {
  return ShellConfig{
      .product_name = "Domivel",
      .version = "1.0.0",
      .description = "Domivel, gestion locative en application de bureau (GTK et WebKitGTK)",
      .identifier = "fr.domivel.locations",
      .windows = {WindowConfig{
          .label = "main",
          .url = "index.html",
          .title = "Domivel",
          .inner_size = {1280, 800},
          .min_inner_size = std::nullopt,
          .max_inner_size = std::nullopt,
          .position = std::nullopt,
          .centered = false,
          .resizable = true,
          .minimizable = true,
          .maximizable = true,
          .closable = true,
          .decorated = true,
          .visible = true,
          .focused = true,
          .fullscreen = false,
          .maximized = false,
          .transparent = false,
          .always_on_top = false,
          .skip_taskbar = false,
          .content_protected = false,
          .file_drop_enabled = true,
          .theme = std::nullopt,
          .user_agent = std::nullopt,
      }},
      .external_open_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)",
      .content_security_policy = std::nullopt,
  };
}

static_assert(shell_config().identifier.size() == 20);
static_assert(shell_config().windows.size() == 1 && shell_config().windows[0].label == "main");

}  // namespace domivel::desktop

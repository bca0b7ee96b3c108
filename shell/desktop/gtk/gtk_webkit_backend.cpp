// Starts GTK, builds the web context (persistent profile, private origin, downloads) and runs
// the windows until the last one closes or the process is asked to stop.
#include "gtk_webkit_backend.hpp"

#include <glib-unix.h>

#include <csignal>
#include <memory>
#include <vector>

#include "gobject_ptr.hpp"
#include "shell_parts.hpp"

namespace domivel::desktop::gtk {
namespace {

struct StopRequest {
  std::vector<std::unique_ptr<AppWindow>>& windows;
};

// SIGTERM, SIGINT and SIGHUP close the windows, so the process ends like a user closing it.
gboolean on_stop_signal(gpointer request) {
  for (auto& window : static_cast<StopRequest*>(request)->windows) window->close();
  return G_SOURCE_CONTINUE;
}

// The profile (local storage with the session, cookies) lives under the per-user data folder
// named by the application identifier, so it survives restarts.
GObjectPtr<WebKitWebContext> make_web_context(const ShellConfig& config) {
  const std::string identifier(config.identifier);
  const GCharPtr data_folder(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
  const GCharPtr cache_folder(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_folder.get(), "base-cache-directory", cache_folder.get(), nullptr));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  if (context) webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  return context;
}

GObjectPtr<WebKitSettings> make_view_settings(const WindowConfig& window) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
  // Same rendering here, and clearly less memory.
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (window.user_agent)
    webkit_settings_set_user_agent(settings.get(), std::string(*window.user_agent).c_str());
  return settings;
}

}  // namespace

GtkWebKitBackend::GtkWebKitBackend(std::string_view product_name) : product_name_(product_name) {}

std::string GtkWebKitBackend::name() const { return product_name_ + " (GTK/WebKitGTK)"; }

RunOutcome GtkWebKitBackend::run(const ShellConfig& config, const assets::AssetTable& files,
                                 const WindowIcon& icon, const StartupStep& before_pages) {
  g_set_prgname("domivel");
  g_set_application_name(std::string(config.product_name).c_str());
  if (!gtk_init_check(nullptr, nullptr))
    return RunOutcome::failed("aucun affichage graphique n'est disponible (DISPLAY ou WAYLAND_DISPLAY)");
  if (before_pages) {
    if (auto failure = before_pages()) return RunOutcome::failed(std::move(*failure));
  }

  std::vector<std::unique_ptr<AppWindow>> windows;
  StopRequest stop_request{windows};
  const SourceId term_watch(g_unix_signal_add(SIGTERM, on_stop_signal, &stop_request));
  const SourceId int_watch(g_unix_signal_add(SIGINT, on_stop_signal, &stop_request));
  const SourceId hup_watch(g_unix_signal_add(SIGHUP, on_stop_signal, &stop_request));

  const GObjectPtr<WebKitWebContext> context = make_web_context(config);
  if (!context) return RunOutcome::failed("le contexte de la vue web n'a pas pu être créé");
  register_app_scheme(context.get(), files);
  save_downloads_to_user_folder(context.get());

  ShellRun run{config, NavigationPolicy(config.external_open_pattern)};
  for (const WindowConfig& window_config : config.windows) {
    const GObjectPtr<WebKitSettings> view_settings = make_view_settings(window_config);
    auto window = std::make_unique<AppWindow>(run, window_config);
    if (auto failure = window->open(context.get(), view_settings.get(), icon)) {
      for (auto& opened : windows) opened->close();
      return RunOutcome::failed(std::move(*failure));
    }
    windows.push_back(std::move(window));
  }

  if (run.open_windows > 0) gtk_main();
  return RunOutcome::finished();
}

}  // namespace domivel::desktop::gtk

// The pieces the GTK backend assembles: the private origin, downloads, the page's dialogs and
// the application window.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "navigation_policy.hpp"
#include "shell_config.hpp"
#include "window_backend.hpp"

namespace domivel::desktop::gtk {

// Serves the embedded files under "domivel://app/": a secure, CORS-enabled origin. `files`
// must outlive the context.
void register_app_scheme(WebKitWebContext* context, const assets::AssetTable& files);

// Saves the page's downloads to the user's downloads folder without overwriting anything.
void save_downloads_to_user_folder(WebKitWebContext* context);

// Answers window.alert and window.confirm with a modal dialog of our own titled `title`.
// Returns false for the kinds WebKit should keep handling itself.
bool show_script_dialog(GtkWindow* parent, const std::string& title, WebKitScriptDialog* dialog);

// Per-run state the windows share.
struct ShellRun {
  const ShellConfig& config;
  NavigationPolicy navigation;
  int open_windows = 0;
};

// One application window with its web view; lives as long as the run.
class AppWindow {
 public:
  AppWindow(ShellRun& run, const WindowConfig& settings);
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Builds the window and its web view and starts loading the start page. Returns the reason
  // on failure.
  std::optional<std::string> open(WebKitWebContext* context, WebKitSettings* view_settings,
                                  const WindowIcon& icon);
  void close();

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void on_realize(GtkWidget* window, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);

  // Whether WebKit may go on with this request in this window; everything else is handled here.
  bool route(WebKitURIRequest* request, bool new_window);
  void open_externally(const char* uri);

  ShellRun& run_;
  const WindowConfig& settings_;
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;
  gint64 last_crash_reload_us_ = 0;
};

}  // namespace domivel::desktop::gtk

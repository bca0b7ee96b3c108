// The application window: a GTK window set up from its configuration, hosting one web view that
// stays on our origin.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <iostream>

#include "gobject_ptr.hpp"
#include "shell_parts.hpp"

namespace domivel::desktop::gtk {
namespace {

// A page process that dies again this soon after a reload is not reloaded once more.
constexpr gint64 crash_reload_interval_us = 10 * G_USEC_PER_SEC;

// Decodes the embedded PNG bytes with a pixbuf loader and sets the result as the window icon. An
// unreadable icon is reported on stderr, and the window carries on without one.
void apply_icon(GtkWindow* window, const WindowIcon& icon) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  GError* write_error = nullptr;
  GError* close_error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), icon.png.data(), icon.png.size(), &write_error);
  // Closed in every case: a loader left open complains when it is released.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &close_error : nullptr);
  // Takes the write's error, or the close's error when the write went through, and frees it when
  // the function returns.
  const GErrorPtr error(write_error ? write_error : close_error);
  if (!written || !closed) {
    std::cerr << "Domivel : icône de fenêtre illisible : " << (error ? error->message : "?") << std::endl;
    return;
  }
  gtk_window_set_icon(window, gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

// Only the limits present in the configuration become hints. Example: a minimum of 400×300 alone
// gives hints = GDK_HINT_MIN_SIZE, and the zeroed max fields are ignored. With neither limit set,
// GTK is not called at all.
void apply_size_limits(GtkWindow* window, const WindowConfig& settings) {
  GdkGeometry geometry{};
  int hints = 0;
  if (settings.min_inner_size) {
    geometry.min_width = settings.min_inner_size->width;
    geometry.min_height = settings.min_inner_size->height;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (settings.max_inner_size) {
    geometry.max_width = settings.max_inner_size->width;
    geometry.max_height = settings.max_inner_size->height;
    hints |= GDK_HINT_MAX_SIZE;
  }
  // With no geometry widget, the hints apply to the window itself.
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

// Copies each configured property onto the window before it is shown. Text fields are turned into
// std::string so that GTK gets terminated C strings.
void apply_window_settings(GtkWindow* window, const WindowConfig& settings) {
  gtk_widget_set_name(GTK_WIDGET(window), std::string(settings.label).c_str());
  gtk_window_set_role(window, std::string(settings.label).c_str());
  gtk_window_set_title(window, std::string(settings.title).c_str());
  gtk_window_set_default_size(window, settings.inner_size.width, settings.inner_size.height);
  apply_size_limits(window, settings);
  // Centering wins. An explicit position is used only for a window that is not centered; with
  // neither, the window manager places it.
  if (settings.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  else if (settings.position) gtk_window_move(window, settings.position->x, settings.position->y);
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_decorated(window, settings.decorated);
  gtk_window_set_focus_on_map(window, settings.focused);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  if (settings.fullscreen) gtk_window_fullscreen(window);
  if (settings.maximized) gtk_window_maximize(window);
  // This changes the process-wide GTK setting, so it affects every window in the run, not just
  // this one.
  if (settings.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *settings.theme == WindowTheme::dark, nullptr);
  }
  // An RGBA visual exists only when the screen supports alpha. Without one, the window is still
  // made app-paintable but keeps an opaque visual.
  if (settings.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window))))
      gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
  // Content protection has no X11 counterpart; it is off in our configuration anyway.
}

}  // namespace

// Only references are kept, so both the run and the settings must outlive the window.
AppWindow::AppWindow(ShellRun& run, const WindowConfig& settings) : run_(run), settings_(settings) {}

std::optional<std::string> AppWindow::open(WebKitWebContext* context, WebKitSettings* view_settings,
                                           const WindowIcon& icon) {
  // The view is built before the window, so this failure returns before there is anything to tear
  // down.
  auto* view_widget = static_cast<GtkWidget*>(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", view_settings, nullptr));
  if (view_widget == nullptr) return "la vue web n'a pas pu être créée";
  view_ = WEBKIT_WEB_VIEW(view_widget);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_window_settings(window_, settings_);
  apply_icon(window_, icon);
  if (settings_.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  // Dropping a file on the page is left to WebKit; navigation to the dropped file is refused
  // by the policy below.
  if (!settings_.file_drop_enabled) gtk_drag_dest_unset(view_widget);

  // Each handler gets this object as user data, so the AppWindow must stay at one address while
  // its window exists.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  gtk_container_add(GTK_CONTAINER(window_), view_widget);
  // This increment pairs with the decrement in on_destroy. The main loop ends when the count
  // returns to zero.
  ++run_.open_windows;
  webkit_web_view_load_uri(view_, app_url(settings_.url).c_str());
  // A hidden window still gets its view shown, so showing the window later also shows the page.
  if (settings_.visible) gtk_widget_show_all(GTK_WIDGET(window_));
  else gtk_widget_show(view_widget);
  return std::nullopt;
}

// Does nothing once the window is destroyed, because on_destroy clears window_. Destroying the
// window emits "destroy", which runs that cleanup.
void AppWindow::close() {
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

// Only navigation and new-window decisions are judged here. Returning FALSE leaves other kinds,
// such as response decisions, to WebKit's default. Returning TRUE after use or ignore tells WebKit
// the decision is made.
gboolean AppWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self_ptr) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (static_cast<AppWindow*>(self_ptr)->route(webkit_navigation_action_get_request(action), new_window))
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* AppWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self_ptr) {
  // window.open(): no second window is ever made; the target is routed like a link.
  static_cast<AppWindow*>(self_ptr)->route(webkit_navigation_action_get_request(action), true);
  // Returning no view tells WebKit that no new window was created.
  return nullptr;
}

bool AppWindow::route(WebKitURIRequest* request, bool new_window) {
  const char* uri = webkit_uri_request_get_uri(request);
  switch (run_.navigation.classify(uri ? uri : "")) {
    case NavigationTarget::load_in_window:
      if (!new_window) return true;
      // One of our pages asked for a new window: it opens here instead. A blob would replace
      // the page, so it is left alone.
      if (!g_str_has_prefix(uri, "blob:")) webkit_web_view_load_request(view_, request);
      return false;
    case NavigationTarget::open_externally:
      open_externally(uri);
      return false;
    case NavigationTarget::refuse: {
      // Only the scheme: the rest may carry a path or personal data.
      const GCharPtr scheme(g_uri_parse_scheme(uri ? uri : ""));
      std::cerr << "Domivel : navigation refusée (" << (scheme ? scheme.get() : "?") << ":)" << std::endl;
      return false;
    }
  }
  // Reached only for a value outside the three cases, which is then refused.
  return false;
}

// Hands the URI to the desktop's default handler for its scheme. A failure is only logged; the
// page is not told.
void AppWindow::open_externally(const char* uri) {
  GError* raw_error = nullptr;
  if (!gtk_show_uri_on_window(window_, uri, GDK_CURRENT_TIME, &raw_error)) {
    const GErrorPtr error(raw_error);
    // Only the scheme: the rest of a link may carry personal data.
    const GCharPtr scheme(g_uri_parse_scheme(uri));
    std::cerr << "Domivel : impossible d'ouvrir un lien " << (scheme ? scheme.get() : "?")
              << " : " << (error ? error->message : "erreur inconnue") << std::endl;
  }
}

void AppWindow::on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self_ptr) {
  // Terminations requested through the API are deliberate and never lead to a reload.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto& self = *static_cast<AppWindow*>(self_ptr);
  const gint64 now = g_get_monotonic_time();
  // Example: after a reload at 0 s, a crash at 4 s is within 10 s, so there is no reload and the
  // stamp stays at 0 s. A later crash at 12 s reloads again. Zero means no reload has happened
  // yet, so the first crash always reloads.
  if (self.last_crash_reload_us_ != 0 && now - self.last_crash_reload_us_ < crash_reload_interval_us) {
    std::cerr << "Domivel : le processus de la page s'est de nouveau arrêté ; pas de rechargement"
              << std::endl;
    return;
  }
  self.last_crash_reload_us_ = now;
  std::cerr << "Domivel : le processus de la page s'est arrêté ; rechargement" << std::endl;
  webkit_web_view_reload(view);
}

// The dialog is titled with the product name. Returning TRUE suppresses WebKit's own overlay;
// FALSE, for prompts and other kinds, lets WebKit handle them.
gboolean AppWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self_ptr) {
  auto& self = *static_cast<AppWindow*>(self_ptr);
  return show_script_dialog(self.window_, std::string(self.run_.config.product_name), dialog);
}

// Window-manager functions need the GdkWindow, which exists only after realize. When minimize,
// maximize and close are all allowed, the manager's defaults stay. Example: with only minimizable
// false, the window gets MOVE | RESIZE | MAXIMIZE | CLOSE.
void AppWindow::on_realize(GtkWidget* window, gpointer self_ptr) {
  const auto& settings = static_cast<AppWindow*>(self_ptr)->settings_;
  if (settings.minimizable && settings.maximizable && settings.closable) return;
  int functions = GDK_FUNC_MOVE;
  if (settings.resizable) functions |= GDK_FUNC_RESIZE;
  if (settings.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (settings.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (settings.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gtk_widget_get_window(window), static_cast<GdkWMFunction>(functions));
}

void AppWindow::on_destroy(GtkWidget*, gpointer self_ptr) {
  auto& self = *static_cast<AppWindow*>(self_ptr);
  // Cleared so that a later close() does nothing.
  self.window_ = nullptr;
  self.view_ = nullptr;
  // A window closed before the loop started (a failed start) has no loop to end.
  if (--self.run_.open_windows == 0 && gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace domivel::desktop::gtk

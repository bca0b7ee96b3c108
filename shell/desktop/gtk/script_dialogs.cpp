// window.alert and window.confirm as real dialogs: WebKit's own overlay is titled with the
// page's URL and sits inside the page.
#include "shell_parts.hpp"

namespace domivel::desktop::gtk {
namespace {

// For a confirm, only the OK button counts as confirmed; Cancel or dismissing the box gives false.
// The script dialog must be closed before the box is destroyed, because destroying the box
// disconnects the handler and drops the held reference.
void on_dialog_response(GtkDialog* box, gint response, gpointer dialog) {
  auto* script_dialog = static_cast<WebKitScriptDialog*>(dialog);
  if (webkit_script_dialog_get_dialog_type(script_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK);
  webkit_script_dialog_close(script_dialog);
  gtk_widget_destroy(GTK_WIDGET(box));
}

void release_script_dialog(gpointer dialog, GClosure*) {
  webkit_script_dialog_unref(static_cast<WebKitScriptDialog*>(dialog));
}

}  // namespace

// Handles alert and confirm only. Returning true keeps WebKit from showing its own overlay for
// them.
bool show_script_dialog(GtkWindow* parent, const std::string& title, WebKitScriptDialog* dialog) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return false;

  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  // The message goes through "%s", so percent signs in the page's text are shown literally.
  // Buttons are added by hand to get the Annuler and OK labels.
  GtkWidget* box = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  if (confirm) gtk_dialog_add_button(GTK_DIALOG(box), "Annuler", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
  // Pressing Enter answers OK.
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);

  // Answered asynchronously: the reference is held until the dialog box goes away.
  webkit_script_dialog_ref(dialog);
  g_signal_connect_data(box, "response", G_CALLBACK(on_dialog_response), dialog,
                        release_script_dialog, GConnectFlags{});
  gtk_widget_show(box);
  return true;
}

}  // namespace domivel::desktop::gtk

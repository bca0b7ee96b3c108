// Downloads started by the page (generated receipts…) land in the user's downloads folder.
#include <glib/gstdio.h>

#include <filesystem>
#include <iostream>

#include "download_names.hpp"
#include "shell_parts.hpp"

namespace domivel::desktop::gtk {
namespace {

std::filesystem::path downloads_folder() {
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

bool is_taken(const std::filesystem::path& path) {
  std::error_code error;
  // A dangling symbolic link is taken too: writing there would follow it.
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested_name, gpointer) {
  const std::filesystem::path folder = downloads_folder();
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
    std::cerr << "Domivel : dossier de téléchargement inaccessible : " << folder << std::endl;
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto destination = unique_download_path(folder, suggested_name ? suggested_name : "", is_taken);
  // Overwriting stays off: if the name is taken in the meantime the download fails instead.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, destination.c_str());
  return TRUE;
}

void on_download_failed(WebKitDownload*, GError* error, gpointer) {
  std::cerr << "Domivel : échec du téléchargement : " << (error ? error->message : "inconnu")
            << std::endl;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
}

}  // namespace

void save_downloads_to_user_folder(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace domivel::desktop::gtk

// The "domivel" URI scheme: the page's private origin, answered from the embedded files.
#include <gio/gio.h>

#include <memory>

#include "asset_responses.hpp"
#include "gobject_ptr.hpp"
#include "shell_parts.hpp"

namespace domivel::desktop::gtk {
namespace {

void release_body(gpointer body) {
  const std::unique_ptr<std::string> owned(static_cast<std::string*>(body));
}

void on_app_request(WebKitURISchemeRequest* request, gpointer files) {
  AssetResponse answer = respond_to_app_request(*static_cast<const assets::AssetTable*>(files),
                                                webkit_uri_scheme_request_get_uri(request));
  // The bytes go to WebKit without a copy; GLib frees them when the stream is done.
  auto body = std::make_unique<std::string>(std::move(answer.body));
  const auto size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), release_body, body.get());
  body.release();
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        answer.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  // Also as a header, so the page's fetch() sees the type as it would over HTTP.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const assets::AssetTable& files) {
  const std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_app_request,
                                         const_cast<assets::AssetTable*>(&files), nullptr);
  // Secure: the page gets crypto.subtle and a secure context. Not "local": that would make
  // history.pushState throw.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace domivel::desktop::gtk

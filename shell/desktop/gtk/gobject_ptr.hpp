// Owning handles for GLib objects and strings, so every exit path releases them.
#pragma once

#include <glib-object.h>

#include <memory>

namespace domivel::desktop::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A GLib main-context source (signal watch, timeout) removed when the handle goes.
class SourceId {
 public:
  explicit SourceId(guint id) noexcept : id_(id) {}
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;
  ~SourceId() {
    if (id_ != 0) g_source_remove(id_);
  }

 private:
  guint id_;
};

}  // namespace domivel::desktop::gtk

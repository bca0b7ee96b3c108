// Answers the web view's requests for our private origin from the embedded files.
#pragma once

#include <string>
#include <string_view>

namespace domivel::assets {
class AssetTable;
}

namespace domivel::desktop {

struct AssetResponse {
  int status;  // 200 or 404
  std::string content_type;
  std::string body;
};

// `url` is the full request URL ("domivel://app/assets/x.js?v=1"); other hosts are not ours.
AssetResponse respond_to_app_request(const assets::AssetTable& files, std::string_view url);

}  // namespace domivel::desktop

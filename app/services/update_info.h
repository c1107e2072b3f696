#pragma once

#include "framework/updater/updater.h"

#include <string>

namespace quillmark::services {

// What the pages see of a found release.
struct UpdateInfo {
    std::string version;
    std::string notes; // the first 300 characters of the release notes, or empty
};

// The release's version and the first 300 Unicode scalar values of its notes.
UpdateInfo make_update_info(framework::updater::Release const& release);

// The compact JSON object {"version":…,"notes":…}, in this order.
std::string update_info_to_json(UpdateInfo const& info);

} // namespace quillmark::services

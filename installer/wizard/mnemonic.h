#pragma once

#include <string>
#include <string_view>

namespace installer::wizard {

// A caption written with "&" before its access key ("&Далее >", "Уд&алить") as GTK writes it,
// with "_" before the key: "&&" stands for a literal "&", and a literal "_" is doubled so that it
// shows as itself.
std::string mnemonic_label(std::string_view caption);

} // namespace installer::wizard

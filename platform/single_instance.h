#pragma once

#include "base/result.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// What a later start of the program hands to the running one.
struct Handover {
    std::vector<std::string> arguments;
    std::string working_directory;
};

using HandoverCallback = std::move_only_function<void(Handover)>;

struct SingleInstanceOptions {
    // Names the lock and the socket: letters, digits, ".", "-" and "_", at most 64 of them.
    std::string identifier;
    // This start's own arguments, handed over with its working directory (empty when it
    // cannot be read) when another instance already runs.
    std::vector<std::string> arguments;
    // Called on the main loop of the primary instance for every hand-over it accepts.
    HandoverCallback on_handover;
};

// The primary instance's claim: the lock and the listening socket. Hand-overs are served on the
// default GLib main context for as long as it lives. Owned by the thread that acquired it.
class SingleInstance {
  public:
    virtual ~SingleInstance() = default;
};

// Another instance was running and accepted our arguments and working directory; the caller
// should end with exit code 0.
struct HandedOver {};

using InstanceRole = std::variant<std::unique_ptr<SingleInstance>, HandedOver>;

// Becomes the primary instance for the identifier, or hands this start over to the one that
// runs. Call it on the thread that runs the default GLib main context, before the loop runs;
// it blocks for at most a few seconds while a running instance answers. The lock and socket live
// in $XDG_RUNTIME_DIR, or in a private folder "/tmp/<identifier>-<uid>" when that is unset.
// Fails with:
//   "Invalid single-instance identifier: <identifier>"
//   "Unsafe single-instance folder: <folder>" (not a 0700 directory of this user)
//   "Single-instance <what> failed: <os error text>" (creating the folder, lock or socket)
//   "The running instance did not accept the hand-over" (closed, refused or gave no answer
//    within 10 s)
//   "Hand-over too large" (arguments over 1 MiB in total)
Result<InstanceRole> acquire_single_instance(SingleInstanceOptions options);

} // namespace platform

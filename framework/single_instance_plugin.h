#pragma once

#include "base/result.h"
// Complete: move_only_function in g++ 12 needs the types of its parameters.
#include "framework/app.h"
#include "framework/plugin.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class SingleInstance;
}

namespace framework {

// Called on the UI thread in the running instance for every later start, with that start's
// arguments (without the program name) and its working directory (empty when it could not be
// read).
using SecondInstanceHandler = std::move_only_function<void(
    App& app, std::vector<std::string> arguments, std::string working_directory)>;

// The plug-in "single-instance": one running instance per application identifier. A later
// start hands its arguments and working directory to the running one and ends with exit code 0
// while the application is being built, before any window exists.
class SingleInstancePlugin final : public Plugin {
  public:
    explicit SingleInstancePlugin(SecondInstanceHandler handler);
    ~SingleInstancePlugin() override;

    std::string_view name() const override { return "single-instance"; }
    // Claims the instance for the context's identifier, or hands over and ends the process.
    // Fails with the claim's text (acquire_single_instance), which fails the build.
    Result<> initialize(App& app) override;

  private:
    SecondInstanceHandler m_handler;
    std::unique_ptr<platform::SingleInstance> m_instance;
};

} // namespace framework

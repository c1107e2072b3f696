#pragma once

#include "installer/progress.h"

namespace installer {

// The sink of a silent run: it shows nothing and takes the default answers (OK, Ignore).
class SilentSink final : public ProgressSink {
  public:
    void set_status(std::string const&) override {}
    void add_detail(std::string const&) override {}
    void set_progress(double) override {}
    bool ask_ok_cancel(std::string const&) override { return true; }
    FileErrorAnswer ask_file_error(std::string const&) override { return FileErrorAnswer::Ignore; }
};

} // namespace installer

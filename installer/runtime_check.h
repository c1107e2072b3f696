#pragma once

namespace installer {

// Whether the WebKitGTK runtime loads, found out in a process of its own that starts at once:
// loading the runtime takes a third of a second and dozens of libraries, which the engine
// itself neither needs nor should wait for while it unpacks. Start it before any thread.
class RuntimeCheck {
  public:
    // Starts the check (in a forked process).
    static RuntimeCheck start();
    // A check that was not needed: the runtime counts as present.
    static RuntimeCheck skipped();
    ~RuntimeCheck();
    RuntimeCheck(RuntimeCheck&& other) noexcept;
    RuntimeCheck(RuntimeCheck const&) = delete;
    RuntimeCheck& operator=(RuntimeCheck const&) = delete;
    RuntimeCheck& operator=(RuntimeCheck&&) = delete;

    // Waits for the answer (once; later calls repeat it).
    bool runtime_is_present();

  private:
    explicit RuntimeCheck(int pid);

    int m_pid = -1;
    bool m_present = true;
};

} // namespace installer

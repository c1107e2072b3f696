/*
 * Bridges a blocking run on a worker thread to the UI thread. Relay posts every report to the page
 * as an idle task. For a question it blocks the worker on a promise until the message box has been
 * answered. When the run returns, its exit code becomes a page outcome, which is posted back to
 * the UI thread.
 */
#include "installer/wizard/progress_work.h"

#include "installer/wizard/message_box.h"
#include "installer/wizard/ui_thread.h"

#include <future>

namespace installer::wizard {

// The sink on the run's thread: reports are queued for the UI thread in order; a question waits
// there for its answer.
class ProgressWork::Relay final : public ProgressSink {
  public:
    Relay(ProgressPage& page, GtkWindow* parent) : m_page(page), m_parent(parent) {}

    void set_status(std::string const& text) override
    {
        post_to_ui([&page = m_page, text] { page.set_status(text); });
    }
    void add_detail(std::string const& text) override
    {
        post_to_ui([&page = m_page, text] { page.add_detail(text); });
    }
    void set_progress(double fraction) override
    {
        post_to_ui([&page = m_page, fraction] { page.set_progress(fraction); });
    }
    bool ask_ok_cancel(std::string const& question) override
    {
        return answer_on_ui<bool>([&] { return wizard::ask_ok_cancel(m_parent, question); });
    }
    FileErrorAnswer ask_file_error(std::string const& text) override
    {
        return answer_on_ui<FileErrorAnswer>(
            [&] { return ask_abort_retry_ignore(m_parent, text); });
    }

  private:
    // Captures answer and ask by reference. That holds because get keeps this frame alive until
    // the UI thread has set the value.
    template <typename Answer> static Answer answer_on_ui(std::function<Answer()> const& ask)
    {
        std::promise<Answer> answer;
        auto answered = answer.get_future();
        post_to_ui([&] { answer.set_value(ask()); });
        return answered.get();
    }

    ProgressPage& m_page;
    GtkWindow* m_parent;
};

ProgressWork::ProgressWork(ProgressPage& page, GtkWindow* parent, ProgressRun run)
    : m_page(page), m_parent(parent), m_run(std::move(run)),
      m_relay(std::make_unique<Relay>(page, parent))
{
}

ProgressWork::~ProgressWork() = default;

void ProgressWork::start()
{
    // A joinable worker means a run was started, so a second start does nothing.
    if (m_worker.joinable())
        return;
    m_worker = std::jthread([this] {
        // Any exit code other than Completed counts as an aborted run.
        auto const completed = m_run(*m_relay).code == ExitCode::Completed;
        post_to_ui([this, completed] {
            m_page.finish(completed ? WorkOutcome::Completed : WorkOutcome::Aborted);
        });
    });
}

} // namespace installer::wizard

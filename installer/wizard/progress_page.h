#pragma once

#include "installer/wizard/dialog_units.h"
#include "installer/wizard/wizard_page.h"

#include <functional>
#include <optional>
#include <string>

namespace installer::wizard {

// The headers and the last Next caption of a progress page: the installer's and the
// uninstaller's differ.
struct ProgressTexts {
    PageHeader working;
    PageHeader completed;
    PageHeader aborted;
    std::string completed_next_caption;
};

ProgressTexts install_progress_texts();
ProgressTexts uninstall_progress_texts();

enum class WorkOutcome {
    Completed,
    Aborted,
};

// The progress page: the status line, the progress bar and the details list, shown with the
// button "&Детали...". Its work starts once, when it first shows; while the work runs no button
// is available. All calls on the UI thread.
class ProgressPage final : public WizardPage {
  public:
    using Finished = std::function<void(WorkOutcome)>;
    // start begins the work when the page first shows; the work reports back through the calls
    // below and ends with finish().
    ProgressPage(DialogUnits const& units, ProgressTexts texts, std::function<void()> start,
                 Finished finished);

    GtkWidget* widget() const override { return m_widget; }
    PageHeader header() const override;
    PageButtons buttons() const override;
    void shown() override;

    void set_status(std::string const& text);
    void add_detail(std::string const& text);
    // fraction from 0 to 1.
    void set_progress(double fraction);
    // Ends the work: "Готово" as the status after a completed run, the header of the outcome,
    // and then the finished callback.
    void finish(WorkOutcome outcome);

    std::optional<WorkOutcome> outcome() const { return m_outcome; }

  private:
    void show_details();

    ProgressTexts m_texts;
    std::function<void()> m_start;
    Finished m_finished;
    bool m_started = false;
    std::optional<WorkOutcome> m_outcome;
    GtkWidget* m_widget;
    GtkWidget* m_status;
    GtkWidget* m_bar;
    GtkWidget* m_details_button;
    GtkWidget* m_details;
    GtkListStore* m_lines;
};

} // namespace installer::wizard

#pragma once

// An application without GTK for unit tests of the program's own logic: real state manager and
// run time, windows that record what was asked of them, events and exit codes recorded.

#include "framework/app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class FakeWindow final : public framework::Window {
public:
    explicit FakeWindow(std::string label) : m_label(std::move(label)) { }

    std::string const& label() const override { return m_label; }
    void show() override { record("show"); m_visible = true; }
    void hide() override { record("hide"); m_visible = false; }
    void unminimize() override { record("unminimize"); }
    void set_focus() override { record("focus"); }
    void set_position(std::int32_t x, std::int32_t y) override
    {
        record("position " + std::to_string(x) + " " + std::to_string(y));
    }
    void set_size(std::uint32_t width, std::uint32_t height) override
    {
        record("size " + std::to_string(width) + " " + std::to_string(height));
    }
    void set_backdrop(std::uint32_t picture) override { record("backdrop " + std::to_string(picture)); }
    void clear_backdrop() override { record("clear backdrop"); }
    bool is_visible() const override { return m_visible; }

    std::vector<std::string> operations() const
    {
        std::scoped_lock lock(m_mutex);
        return m_operations;
    }

private:
    void record(std::string operation)
    {
        std::scoped_lock lock(m_mutex);
        m_operations.push_back(std::move(operation));
    }

    std::string m_label;
    bool m_visible = false;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_operations;
};

struct EmittedEvent {
    std::string event;
    framework::Json payload;
};

class FakeApp : public framework::App {
public:
    explicit FakeApp(framework::Context context = {}, std::vector<std::string> arguments = {})
        : m_context(std::move(context))
        , m_arguments(std::move(arguments))
    {
        for (auto const& definition : m_context.windows)
            m_windows.emplace(definition.label, std::make_shared<FakeWindow>(definition.label));
    }

    framework::StateManager& state() override { return m_state; }
    using framework::App::state;

    std::shared_ptr<framework::Window> window(std::string_view label) const override
    {
        auto found = m_windows.find(std::string(label));
        return found == m_windows.end() ? nullptr : found->second;
    }
    FakeWindow& fake_window(std::string_view label) const { return *m_windows.at(std::string(label)); }

    void emit(std::string_view event, framework::Json const& payload) override
    {
        std::scoped_lock lock(m_mutex);
        m_events.push_back({ std::string(event), payload });
        m_changed.notify_all();
    }
    std::vector<EmittedEvent> events() const
    {
        std::scoped_lock lock(m_mutex);
        return m_events;
    }
    // Waits (bounded) until count events have been emitted; the events so far.
    std::vector<EmittedEvent> wait_for_events(std::size_t count) const
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_events.size() >= count; });
        EXPECT_GE(m_events.size(), count) << "the events did not come in time";
        return m_events;
    }

    void exit(int code) override
    {
        std::scoped_lock lock(m_mutex);
        m_exit_codes.push_back(code);
    }
    std::vector<int> exit_codes() const
    {
        std::scoped_lock lock(m_mutex);
        return m_exit_codes;
    }

    framework::Runtime& runtime() override { return m_runtime; }
    // Waits until every task and job of the run time has ended (those they start meanwhile
    // included), then goes on with a fresh run time.
    void finish_tasks()
    {
        // Ended in place: what a task starts meanwhile goes to the run time that waits for it.
        std::destroy_at(&m_runtime);
        std::construct_at(&m_runtime);
    }
    framework::Context const& context() const override { return m_context; }
    framework::Context& mutable_context() { return m_context; }
    std::vector<std::string> const& arguments() const override { return m_arguments; }
    [[noreturn]] void run() override { std::abort(); }

    void add_plugin(std::unique_ptr<framework::Plugin> plugin) { m_plugins.push_back(std::move(plugin)); }

protected:
    std::vector<framework::Plugin*> plugins() const override
    {
        std::vector<framework::Plugin*> list;
        for (auto const& plugin : m_plugins)
            list.push_back(plugin.get());
        return list;
    }

private:
    framework::StateManager m_state;
    framework::Context m_context;
    std::vector<std::string> m_arguments;
    std::map<std::string, std::shared_ptr<FakeWindow>> m_windows;
    std::vector<std::unique_ptr<framework::Plugin>> m_plugins;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<EmittedEvent> m_events;
    std::vector<int> m_exit_codes;
    // Last: its tasks end before the rest of the application goes.
    framework::Runtime m_runtime;
};

// Where a page call's answer lands once given, and on which thread it was given.
struct CallOutcome {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool ok = false;
    framework::Json value;
    std::thread::id thread;

    // Waits a bounded time for the answer; false when none came.
    bool wait(std::chrono::seconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return answered; });
    }
};

inline framework::Invocation make_call(framework::App& app, std::string command, framework::Json payload,
                                       std::shared_ptr<CallOutcome> outcome, std::string window = "main")
{
    return framework::Invocation(app, std::move(window), std::move(command), std::move(payload),
                                 [outcome](bool ok, framework::Json value) {
                                     std::scoped_lock lock(outcome->mutex);
                                     outcome->answered = true;
                                     outcome->ok = ok;
                                     outcome->value = std::move(value);
                                     outcome->thread = std::this_thread::get_id();
                                     outcome->changed.notify_all();
                                 });
}

}

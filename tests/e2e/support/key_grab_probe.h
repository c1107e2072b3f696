#pragma once

#include <string>

struct _XDisplay;

namespace e2e {

// Whether another program could take the key (an X keysym name, "Print") with exactly these
// modifiers (an X modifier mask, 0 for none) as a global hotkey now: it grabs and releases it
// at once. False while a program holds it.
bool is_key_free(std::string const& keysym, unsigned modifiers = 0);

// Another program that holds the key with exactly these modifiers as its global hotkey, from
// construction until release() or its end, when the X server granted it (holds()).
class KeyHolder {
  public:
    explicit KeyHolder(std::string const& keysym, unsigned modifiers = 0);
    ~KeyHolder();
    KeyHolder(KeyHolder const&) = delete;
    KeyHolder& operator=(KeyHolder const&) = delete;

    bool holds() const { return m_holds; }
    // Lets go of the key; the server has done so when it returns.
    void release();

  private:
    _XDisplay* m_display = nullptr;
    unsigned m_keycode = 0;
    unsigned m_modifiers = 0;
    bool m_holds = false;
};

} // namespace e2e

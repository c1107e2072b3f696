#pragma once

#include <expected>
#include <string>
#include <utility>

// One result type for every operation that yields a value or an error text. The error is the
// text the user or the page sees.
template <typename T = void>
class [[nodiscard]] Result : public std::expected<T, std::string> {
public:
    using std::expected<T, std::string>::expected;
};

inline std::unexpected<std::string> fail(std::string text)
{
    return std::unexpected(std::move(text));
}

// Returns the error from the enclosing function, or yields the value.
#define TRY(expression)                                                                            \
    __extension__({                                                                                \
        auto try_result_ = (expression);                                                           \
        if (!try_result_)                                                                          \
            return fail(std::move(try_result_).error());                                           \
        std::move(try_result_).value();                                                            \
    })

#pragma once

#include "base/result.h"
#include "framework/invocation.h"

namespace quillmark {

// Answers a command that has no result: null on success, the error text otherwise.
inline void answer_null(framework::Invocation& invocation, Result<> const& result)
{
    if (result)
        invocation.resolve(nullptr);
    else
        invocation.reject(result.error());
}

} // namespace quillmark

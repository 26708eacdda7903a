// The message of what a piece of code raises, for tests that compare it.
#pragma once

#include <string>

namespace testing_support {

// What `action` raises as an Error, by its message; "no error" when it raises nothing (anything
// else it raises goes on to the test).
template <typename Error, typename Action>
std::string Raised(Action&& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace testing_support

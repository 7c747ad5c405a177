// Checks that many tests make: an action that must raise an error with a given message, and
// the line ends of a file written through a text-mode stream.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <string>

namespace rovikif_test {

// Whether the action raises an Error whose what() is the message. Another type of exception
// passes through, and fails the test as any exception leaving it does.
//     EXPECT_TRUE(Raises<uString::error>([&] { ParseNumber(nullptr); }, "unable to ..."));
template <typename Error, typename Action>
testing::AssertionResult Raises(Action&& action, const std::string& message) {
    try {
        action();
    } catch (const Error& error) {
        if (error.what() == message)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "raised \"" << error.what() << "\" instead of \"" << message << "\"";
    }
    return testing::AssertionFailure() << "no error raised; expected \"" << message << "\"";
}

// Whether the file contents end each line as a text-mode stream of this platform does: on
// Windows every LF follows a CR; elsewhere any contents do.
inline testing::AssertionResult HasTextModeLineEnds(const std::string& contents) {
#ifdef _WIN32
    for (std::size_t lf = contents.find('\n'); lf != std::string::npos;
         lf = contents.find('\n', lf + 1)) {
        if (lf == 0 || contents[lf - 1] != '\r')
            return testing::AssertionFailure() << "line without CR LF at " << lf;
    }
#else
    (void)contents;
#endif
    return testing::AssertionSuccess();
}

} // namespace rovikif_test

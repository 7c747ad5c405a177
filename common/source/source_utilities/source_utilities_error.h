// The exception type of the utility library.
#pragma once

#include <stdexcept>
#include <string>

namespace VEKO_KALM {

// Raised for a null argument and for an operating-system query without which an operation
// has no result. Carries only its message.
class source_utilities_error : public std::runtime_error {
  public:
    explicit source_utilities_error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace VEKO_KALM

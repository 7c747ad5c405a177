// What a test host of the library needs again and again: the library's message text and
// what it holds, and a system created for the length of a scope. For tests that link the
// library (RovikIF) and rovikif_test_host.
#pragma once

#include "rovikif/rovikif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace rovikif_test {

// The library's message text after a creation that did not reach a module's CreateSystem,
// and after one whose module has none (79 and 121 characters).
inline const std::string kUnavailable =
    "QOV could not be properly initialized.\nQOV functionality will not be available.";
inline const std::string kNoCreateSystem =
    kUnavailable + "\nGetProcAddress() failed for CreateSystem.";

// The address of the library's message text, as a release of a system never created hands
// it out (a failure of the test when that release does not answer 1).
char* LibraryErrorText();

// A system created through CreateSystem for the length of a scope: released when the object
// goes, unless Release() was called. The creation's answer and error text stay readable.
//     CreatedSystem system(23, entity.Path());
//     ASSERT_TRUE(system.Succeeded());
class CreatedSystem {
  public:
    CreatedSystem(int systemId, const std::string& modulePath);
    ~CreatedSystem();
    CreatedSystem(const CreatedSystem&) = delete;
    CreatedSystem& operator=(const CreatedSystem&) = delete;

    int Id() const { return id_; }
    int Result() const { return result_; }
    char* Text() const { return text_; }
    // Whether the creation answered 0 and left the error text null.
    testing::AssertionResult Succeeded() const;
    // ReleaseSystem's answer; the destructor then releases nothing.
    int Release();

  private:
    int id_;
    int result_;
    char* text_ = nullptr;
    bool released_ = false;
};

// GetSystemModulePath's answer for the system, asked with a buffer of 4096 bytes filled with
// 'x' first, and the text the buffer holds afterwards.
struct ModulePathAnswer {
    int length = -100;
    std::string path;
    int chosenBy = -100;
    char* text = reinterpret_cast<char*>(1);
};

inline ModulePathAnswer AskModulePath(int systemId) {
    ModulePathAnswer answer;
    char buffer[4096];
    std::memset(buffer, 'x', sizeof buffer);
    answer.length =
        GetSystemModulePath(systemId, buffer, sizeof buffer, &answer.chosenBy, &answer.text);
    answer.path.assign(buffer, strnlen(buffer, sizeof buffer));
    return answer;
}

} // namespace rovikif_test

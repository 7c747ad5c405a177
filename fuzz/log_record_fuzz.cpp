// Records of any message, category and detail through uLogger::VPrint, the message always
// the argument of a fixed "%s" format. Each record is read back from the log file: category
// letters, time prefix, the message cut to the buffer, one line feed at its end.
#include "fuzz_input.h"
#include "temporary_directory.h"
#include "uLogger.h"

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace {

using VEKO_KALM::uLogger;

void Record(uLogger& logger, int category, int detail, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

void Record(uLogger& logger, int category, int detail, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    logger.VPrint(category, detail, format, arguments);
    va_end(arguments);
}

const std::string& LogPath() {
    static const std::string path = (fuzz::TemporaryDirectory() / "record.txt").string();
    return path;
}

std::string ReadLog() {
    std::ifstream file(LogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The time prefix's shape, '9' standing for a digit.
std::string TimeShape(int detail) {
    switch (detail) {
    case 1:
        return "99/99/99 | ";
    case 2:
        return "99:99:99:999 | ";
    case 3:
        return "99/99/99 99:99:99:999 | ";
    default:
        return " ";
    }
}

bool HasShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '9' ? text[i] < '0' || text[i] > '9' : text[i] != shape[i])
            return false;
    return true;
}

std::string CategoryLetters(int category) {
    std::string letters;
    const char kLetters[] = "MWFAE";
    for (int bit = 0; bit < 5; ++bit)
        letters += (category & (1 << bit)) != 0 ? kLetters[bit] : ' ';
    return letters + " ";
}

// The message as the record holds it: cut so that the record, its line feed and its
// terminator fit the buffer, one line break at its end (LF, CR, CR LF or LF CR) dropped.
std::string RecordedMessage(std::string message, std::size_t headerLength) {
    const std::size_t room = uLogger::kBufferSize - headerLength - 2;
    if (message.size() > room)
        message.resize(room);
    const std::size_t n = message.size();
    if (n > 0 && (message[n - 1] == '\n' || message[n - 1] == '\r')) {
        const char other = message[n - 1] == '\n' ? '\r' : '\n';
        message.pop_back();
        if (!message.empty() && message.back() == other)
            message.pop_back();
    }
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static uLogger logger(LogPath().c_str(), false);
    fuzz::Input input(data, size);
    const int category = input.Number<std::int32_t>();
    const int detail = input.Number<std::int32_t>();
    const unsigned copies = input.Number<std::uint16_t>();
    const std::string part = input.Text();
    // Copies of the text reach past the record buffer with short inputs.
    std::string message;
    for (unsigned i = 0; i <= copies && message.size() + part.size() <= 9000; ++i)
        message += part;

    Record(logger, category, detail, "%s", message.c_str());
    const std::string record = ReadLog();
    // Closing the file lets the next record open it anew, truncated.
    logger.SetEnabled(false);
    logger.SetEnabled(true);
    std::error_code ignored; // no file yet when nothing was written
    std::filesystem::resize_file(LogPath(), 0, ignored);

    const std::string what = "category " + std::to_string(category) + " detail " +
                             std::to_string(detail) + " message of " +
                             std::to_string(message.size()) + " bytes";
    if (category == 0) {
        FUZZ_CHECK(record.empty(), what + ": category 0 writes nothing");
        return 0;
    }
    const std::string shape = TimeShape(detail);
    const std::size_t header = uLogger::kCategoryPrefixLength + shape.size();
    FUZZ_CHECK(record.size() >= header + 1, what + " gave " + fuzz::Printable(record));
    FUZZ_CHECK(record.size() < static_cast<std::size_t>(uLogger::kBufferSize),
               what + ": the record does not fit the buffer");
    FUZZ_CHECK(record.compare(0, uLogger::kCategoryPrefixLength, CategoryLetters(category)) == 0,
               what + " gave " + fuzz::Printable(record.substr(0, header)));
    FUZZ_CHECK(HasShape(record.substr(uLogger::kCategoryPrefixLength, shape.size()), shape),
               what + " gave " + fuzz::Printable(record.substr(0, header)));
    const std::string expected = RecordedMessage(message, header) + "\n";
    FUZZ_CHECK(record.compare(header, std::string::npos, expected) == 0,
               what + " gave " + fuzz::Printable(record.substr(header)) + ", expected " +
                   fuzz::Printable(expected));
    return 0;
}

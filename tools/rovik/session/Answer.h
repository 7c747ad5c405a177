// What one operation printed, kept by the session for the expect lines that check it.
#pragma once

#include <map>
#include <string>

namespace rovik {

struct Answer {
    bool resulted = false; // a result line was printed
    long long result = 0;
    bool hasText = false; // the answer carried an error text
    std::string text;
    struct Field {
        long long value; // an unsigned long long one keeps its bits
        std::string shown;
    };
    std::map<std::string, Field> fields; // value, unit, job, ... as printed
    std::string state;                   // "halted", "running", or empty when not printed
};

} // namespace rovik

// The exported CPU descriptor classes CpuInfo and RovikCpuInfo.
#include "rovikif/RovikCpuInfo.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Veko {
namespace Kalm {
namespace Rovik {

namespace {

// Sizes of the local text buffers: the longest text ("%03d%02d%03d" of three negative
// 32-bit numbers) is 33 characters.
constexpr std::size_t kTextSize = 128;

// Two's-complement 32-bit reading of a bit pattern, without relying on the
// implementation-defined conversion of an out-of-range unsigned value.
int ToSigned(std::uint32_t bits) {
    if (bits <= static_cast<std::uint32_t>(INT_MAX)) {
        return static_cast<int>(bits);
    }
    return static_cast<int>(bits - 0x80000000u) + INT_MIN;
}

// Sum and product that wrap as 32-bit two's-complement arithmetic instead of overflowing.
int WrappingAdd(int a, int b) {
    return ToSigned(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

int WrappingMultiply(int a, int b) {
    return ToSigned(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Reads text as atoi does: an optional sign, then the decimal digits up to the first other
// character; no digits read as 0. A value beyond the 32-bit range saturates at INT_MAX or
// INT_MIN, as strtol does at the limits of its type.
int ReadDecimal(const char* text) {
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > limit) {
            value = limit;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// The model shifted left by 12 bits below 16 (negative models included) and by 8 bits
// from 16 on, on 32 bits.
std::uint32_t ModelCode(int model) {
    return static_cast<std::uint32_t>(model) << (model < 16 ? 12 : 8);
}

// The model code written in upper-case hexadecimal and read back as a decimal number: 0x64
// (model 100) reads as 6400, a text beginning with A to F as 0. At most eight digits.
int DecimalReading(std::uint32_t code) {
    char text[kTextSize];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned int>(code));
    return ReadDecimal(text);
}

int TypeCode(int series, int model, int variant) {
    const std::uint32_t code = ModelCode(model);
    int base = DecimalReading(code);
    if (variant >= 100) {
        base = WrappingMultiply(base, 10);
    }
    if (base != 0 || code == 0) {
        return WrappingAdd(base, variant);
    }
    // The hexadecimal text began with a letter: the numbers side by side as decimal text.
    char text[kTextSize];
    std::snprintf(text, sizeof text, "%03d%02d%03d", series, model, variant);
    return ReadDecimal(text);
}

} // namespace

RovikCpuInfo::RovikCpuInfo() : series(0), model(0), variant(0), type(0), extra(0), flag(false) {}

RovikCpuInfo::RovikCpuInfo(const RovikCpuInfo& other)
    : CpuInfo(), series(0), model(0), variant(0), type(0), extra(0), flag(false) {
    RovikCpuInfo::Copy(other);
}

RovikCpuInfo::RovikCpuInfo(int seriesValue, int modelValue, int variantValue, int extraValue,
                           bool flagValue, std::string& labelValue)
    : series(seriesValue), model(modelValue), variant(variantValue), type(0), extra(extraValue),
      flag(flagValue), label(labelValue) {
    type = TypeCode(series, model, variant);
}

RovikCpuInfo::~RovikCpuInfo() = default;

RovikCpuInfo& RovikCpuInfo::operator=(const RovikCpuInfo& other) {
    Copy(other);
    return *this;
}

void RovikCpuInfo::Copy(const RovikCpuInfo& other) {
    if (&other == this) {
        return;
    }
    // The only step that can fail comes first, so that a failed copy leaves every field
    // as it was; the fields then change in their fixed order.
    std::string labelCopy(other.label);
    series = other.series;
    model = other.model;
    variant = other.variant;
    type = other.type;
    flag = other.flag;
    label.swap(labelCopy);
    extra = other.extra;
}

int RovikCpuInfo::GenProcessorID(int seriesValue, int modelValue, int variantValue,
                                 int /*extraValue*/) {
    if (seriesValue == 470) {
        return WrappingAdd(WrappingMultiply(seriesValue, 10), modelValue);
    }
    const int base = DecimalReading(ModelCode(modelValue));
    if (modelValue == 100) {
        variantValue = 0;
    }
    if (variantValue > 100) {
        return base;
    }
    if (modelValue < 16) {
        return WrappingAdd(base, WrappingMultiply(100, variantValue));
    }
    return WrappingAdd(base, variantValue);
}

int RovikCpuInfo::GetProcessorID() const {
    return GenProcessorID(series, model, variant, extra);
}

int RovikCpuInfo::GetType() const {
    return type;
}

int RovikCpuInfo::GetLabel(char* buffer, unsigned int size) const {
    if (buffer == nullptr || static_cast<std::size_t>(size) <= label.size()) {
        return -1;
    }
    std::memcpy(buffer, label.c_str(), label.size() + 1);
    return 0;
}

int RovikCpuInfo::GetLabel(std::string& text) const {
    if (&text != &label) {
        text = label;
    }
    return 0;
}

} // namespace Rovik
} // namespace Kalm
} // namespace Veko

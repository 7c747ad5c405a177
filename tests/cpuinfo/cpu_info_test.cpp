// Host-side tests of the CPU descriptor class: descriptors live on the test's stack and are
// built, copied and queried through the members and the virtual table that the library
// exports.
#include "descriptor_fields.h"
#include "library_export.h"
#include "rovikif/RovikCpuInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using Veko::Kalm::Rovik::CpuInfo;
using Veko::Kalm::Rovik::RovikCpuInfo;

namespace {

RovikCpuInfo Make(int series, int model, int variant, int extra = 0,
                  const std::string& text = "cpu", bool flag = false) {
    std::string label = text;
    return RovikCpuInfo(series, model, variant, extra, flag, label);
}

// --- Processor identifier -------------------------------------------------------------

struct IdCase {
    int series, model, variant, extra;
    int expected;
};

std::ostream& operator<<(std::ostream& out, const IdCase& c) {
    return out << "(" << c.series << ", " << c.model << ", " << c.variant << ", extra " << c.extra
               << ") -> " << c.expected;
}

class ProcessorId : public testing::TestWithParam<IdCase> {};

TEST_P(ProcessorId, FromGenProcessorIdAndFromADescriptor) {
    const IdCase& c = GetParam();
    EXPECT_EQ(RovikCpuInfo::GenProcessorID(c.series, c.model, c.variant, c.extra), c.expected);
    const RovikCpuInfo descriptor = Make(c.series, c.model, c.variant, c.extra);
    const CpuInfo& through_interface = descriptor;
    EXPECT_EQ(through_interface.GetProcessorID(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, ProcessorId,
                         testing::Values(IdCase{470, 5, 0, 0, 4705}, IdCase{470, 0, 7, 0, 4700},
                                         IdCase{470, -3, 0, 0, 4697}, IdCase{0, 6, 0, 0, 6000},
                                         IdCase{0, 6, 4, 0, 6400}, IdCase{0, 2, 8, 0, 2800},
                                         IdCase{0, 0, 5, 0, 500}, IdCase{0, 16, 0, 0, 1000},
                                         IdCase{0, 40, 1, 0, 2801}, IdCase{0, 85, 2, 0, 5502},
                                         IdCase{0, 103, 0, 0, 6700}, IdCase{0, 100, 4, 0, 6400},
                                         IdCase{0, 100, 200, 0, 6400}, IdCase{0, 6, 100, 0, 16000},
                                         IdCase{0, 6, 101, 0, 6000}, IdCase{0, 10, 3, 0, 300},
                                         IdCase{0, 15, 1, 0, 100}, IdCase{0, 26, 0, 0, 1},
                                         IdCase{0, 160, 3, 0, 3}, IdCase{0, -1, 0, 0, 0},
                                         IdCase{5, 6, 4, 99, 6400}));

// Sums and products beyond the 32-bit range wrap as two's-complement arithmetic.
INSTANTIATE_TEST_SUITE_P(
    BeyondThe32BitRange, ProcessorId,
    testing::Values(IdCase{470, INT_MAX, 0, 0, INT_MIN + 4699},
                    IdCase{470, INT_MIN, 9, 0, INT_MIN + 4700},
                    IdCase{0, 0, -21474837, 0, 2147483596}, // 100 * variant wraps
                    IdCase{0, 6, INT_MIN, 0, 6000},         // 100 * INT_MIN wraps to 0
                    IdCase{0, 6, -1, 0, 5900}, IdCase{0, 16, INT_MIN, 0, INT_MIN + 1000},
                    IdCase{0, 16, INT_MAX, INT_MIN, 1000},
                    IdCase{0, INT_MAX, 5, 0, 5},           // code FFFFFF00
                    IdCase{0, INT_MIN, 3, INT_MAX, 300})); // code shifted out to 0

// --- Type code -------------------------------------------------------------------------

struct TypeCase {
    int series, model, variant;
    int expected;
};

std::ostream& operator<<(std::ostream& out, const TypeCase& c) {
    return out << "(" << c.series << ", " << c.model << ", " << c.variant << ") -> " << c.expected;
}

class TypeCode : public testing::TestWithParam<TypeCase> {};

TEST_P(TypeCode, ComputedByTheConstructor) {
    const TypeCase& c = GetParam();
    const RovikCpuInfo descriptor = Make(c.series, c.model, c.variant);
    const CpuInfo& through_interface = descriptor;
    EXPECT_EQ(through_interface.GetType(), c.expected);
    EXPECT_EQ(descriptor.GetType(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, TypeCode,
                         testing::Values(TypeCase{7, 6, 0, 6000}, TypeCase{1, 6, 4, 6004},
                                         TypeCase{1, 6, 100, 60100}, TypeCase{1, 16, 99, 1099},
                                         TypeCase{1, 85, 2, 5502}, TypeCase{1, 100, 4, 6404},
                                         TypeCase{1, 100, 150, 64150}, TypeCase{1, 0, 7, 7},
                                         TypeCase{1, 26, 5, 6},
                                         TypeCase{1, 10, 3, 110003},     // composed 00110003
                                         TypeCase{1, 15, 0, 115000},     // composed 00115000
                                         TypeCase{470, 15, 2, 47015002}, // composed 47015002
                                         TypeCase{1, 160, 3, 1160003},   // composed 001160003
                                         TypeCase{1, -1, 2, 1}));        // composed 001-1002

// Sums beyond the 32-bit range wrap; a composed text whose number is beyond the range reads
// as INT_MAX or INT_MIN.
INSTANTIATE_TEST_SUITE_P(
    BeyondThe32BitRange, TypeCode,
    testing::Values(TypeCase{1, 6, INT_MAX, INT_MIN + 59999}, // 60000 + INT_MAX wraps
                    TypeCase{1, 16, INT_MIN, INT_MIN + 1000}, TypeCase{1, 0, INT_MIN, INT_MIN},
                    TypeCase{INT_MAX, 10, 3, INT_MAX},    // 214748364710003
                    TypeCase{INT_MIN, 10, 3, INT_MIN},    // -214748364810003
                    TypeCase{1, 10, INT_MAX, INT_MAX},    // 001102147483647
                    TypeCase{1, 10, INT_MIN, 110},        // 00110-2147483648
                    TypeCase{1, 15, -5, 115},             // 00115-05
                    TypeCase{-1, 10, 3, -110003},         // -0110003
                    TypeCase{21474, 15, 999, 2147415999}, // 2147415999 still fits
                    TypeCase{21475, 15, 0, INT_MAX},      // 2147515000
                    TypeCase{-21474, 15, 999, -2147415999}, TypeCase{-21475, 15, 0, INT_MIN}));

// Every combination of extreme values: no undefined behaviour (the sanitizer build checks
// the library), and the results keep the rules that hold for all numbers.
TEST(ExtremeValues, SweepKeepsTheGeneralRules) {
    const std::vector<int> values{INT_MIN, INT_MAX, -1, 0, 15, 16, 99, 100, 101, 470};
    // Series 470's identifier for each model of values, whatever the variant: 4700 + model,
    // wrapping beyond the 32-bit range.
    const std::vector<int> series470{INT_MIN + 4700, INT_MIN + 4699, 4699, 4700, 4715,
                                     4716,           4799,           4800, 4801, 5170};
    for (int series : values) {
        for (std::size_t m = 0; m < values.size(); ++m) {
            const int model = values[m];
            for (int variant : values) {
                SCOPED_TRACE(testing::Message()
                             << "(" << series << ", " << model << ", " << variant << ")");
                const int id = RovikCpuInfo::GenProcessorID(series, model, variant, 0);
                for (int extra : values) {
                    EXPECT_EQ(RovikCpuInfo::GenProcessorID(series, model, variant, extra), id);
                }
                if (series == 470) {
                    EXPECT_EQ(id, series470[m]);
                } else if (model == 100) {
                    EXPECT_EQ(id, 6400);
                }
                const RovikCpuInfo descriptor = Make(series, model, variant);
                EXPECT_EQ(descriptor.GetProcessorID(), id);
                const RovikCpuInfo copy(descriptor);
                EXPECT_EQ(FieldsOf(copy), FieldsOf(descriptor));
                EXPECT_EQ(copy.GetProcessorID(), id);
            }
        }
    }
}

// --- Labels ----------------------------------------------------------------------------

struct LabelCase {
    const char* label;
    unsigned int size;
    int expected;
};

std::ostream& operator<<(std::ostream& out, const LabelCase& c) {
    return out << "\"" << c.label << "\" into " << c.size << " bytes -> " << c.expected;
}

class LabelIntoBuffer : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelIntoBuffer, CopiesWithNulOrWritesNothing) {
    const LabelCase& c = GetParam();
    const RovikCpuInfo descriptor = Make(1, 6, 0, 0, c.label);
    std::vector<char> buffer(16, 'x');
    const std::vector<char> before = buffer;
    const CpuInfo& through_interface = descriptor;
    EXPECT_EQ(through_interface.GetLabel(buffer.data(), c.size), c.expected);

    std::vector<char> expected = before;
    if (c.expected == 0) {
        std::memcpy(expected.data(), c.label, std::strlen(c.label) + 1);
    }
    EXPECT_EQ(buffer, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LabelIntoBuffer,
                         testing::Values(LabelCase{"abc", 0, -1}, LabelCase{"abc", 3, -1},
                                         LabelCase{"abc", 4, 0}, LabelCase{"abc", 16, 0},
                                         LabelCase{"", 0, -1}, LabelCase{"", 1, 0},
                                         LabelCase{"fifteen chars..", 15, -1},
                                         LabelCase{"fifteen chars..", 16, 0}));

TEST(LabelIntoBuffer, NullBufferIsRefused) {
    const RovikCpuInfo descriptor = Make(1, 6, 0, 0, "abc");
    EXPECT_EQ(descriptor.GetLabel(nullptr, 0u), -1);
    EXPECT_EQ(descriptor.GetLabel(nullptr, 4u), -1);
    EXPECT_EQ(descriptor.GetLabel(nullptr, UINT_MAX), -1);
    const RovikCpuInfo empty;
    EXPECT_EQ(empty.GetLabel(nullptr, 1u), -1);
}

TEST(LabelIntoString, ReplacesTheContents) {
    const RovikCpuInfo descriptor = Make(1, 6, 0, 0, "abc");
    std::string text = "previous, longer contents";
    EXPECT_EQ(descriptor.GetLabel(text), 0);
    EXPECT_EQ(text, "abc");
    const RovikCpuInfo empty = Make(1, 6, 0, 0, "");
    EXPECT_EQ(empty.GetLabel(text), 0);
    EXPECT_EQ(text, "");
}

TEST(Construction, TheLabelIsCopiedAndTheCallersStringKept) {
    std::string label = "dsp core";
    const RovikCpuInfo descriptor(1, 6, 4, 0, true, label);
    EXPECT_EQ(label, "dsp core");
    label = "changed afterwards";
    std::string text;
    descriptor.GetLabel(text);
    EXPECT_EQ(text, "dsp core");
}

// --- Default construction, copies and assignment ---------------------------------------

// Every field, extra and flag included, which no query reports.
void ExpectSameDescriptor(const RovikCpuInfo& actual, const RovikCpuInfo& expected) {
    EXPECT_EQ(FieldsOf(actual), FieldsOf(expected));
    EXPECT_EQ(actual.GetProcessorID(), expected.GetProcessorID());
    EXPECT_EQ(actual.GetType(), expected.GetType());
}

TEST(Construction, DefaultIsTheAllZeroDescriptor) {
    const RovikCpuInfo descriptor;
    ExpectSameDescriptor(descriptor, Make(0, 0, 0, 0, ""));
    EXPECT_EQ(descriptor.GetProcessorID(), 0);
    EXPECT_EQ(descriptor.GetType(), 0);
}

TEST(Copies, CopyConstructionAndAssignmentCopyEveryField) {
    // Every field differs from the default descriptor's and from the reassigned one's.
    const RovikCpuInfo original = Make(1, 10, 3, 77, "original", true); // type 110003, id 300
    const DescriptorFields expected{1, 10, 3, 110003, 77, true, "original"};
    ASSERT_EQ(FieldsOf(original), expected);

    const RovikCpuInfo copied(original);
    ExpectSameDescriptor(copied, original);
    EXPECT_EQ(copied.GetProcessorID(), 300);

    RovikCpuInfo assigned;
    RovikCpuInfo& result = (assigned = original);
    EXPECT_EQ(&result, &assigned);
    ExpectSameDescriptor(assigned, original);

    RovikCpuInfo reassigned = Make(470, 5, 0, -5, "a much longer label than the other one");
    reassigned = original;
    ExpectSameDescriptor(reassigned, original);

    // And back: a false flag and a zero extra are copied too.
    RovikCpuInfo cleared = original;
    cleared = Make(470, 5, 0, 0, "cleared", false);
    EXPECT_EQ(FieldsOf(cleared), (DescriptorFields{470, 5, 0, 5000, 0, false, "cleared"}));
}

TEST(Copies, SelfAssignmentChangesNothing) {
    RovikCpuInfo descriptor = Make(1, 6, 100, 9, "self", true);
    const RovikCpuInfo reference = descriptor;
    RovikCpuInfo& same = descriptor;
    descriptor = same;
    ExpectSameDescriptor(descriptor, reference);
    EXPECT_EQ(descriptor.GetType(), 60100);
}

// A host's own descriptor class that overrides Copy and counts its calls.
class CountingCpuInfo : public RovikCpuInfo {
  public:
    // Parameter names differ from the base's field names, which -Wshadow would flag.
    CountingCpuInfo(int s, int m, int v, int e, bool f, const std::string& text, int* copies)
        : RovikCpuInfo(Make(s, m, v, e, text, f)), copies_(copies) {}

  protected:
    void Copy(const RovikCpuInfo& other) override {
        ++*copies_;
        RovikCpuInfo::Copy(other);
    }

  private:
    int* copies_;
};

TEST(Copies, AssignmentDispatchesCopyThroughTheVirtualTable) {
    int copies = 0;
    const CountingCpuInfo source(1, 100, 4, 8, true, "source", &copies);
    CountingCpuInfo target(0, 6, 0, 0, false, "target", &copies);
    ASSERT_EQ(copies, 0);

    RovikCpuInfo& as_base = target;
    as_base = source; // RovikCpuInfo::operator=, not virtual itself
    EXPECT_EQ(copies, 1);
    ExpectSameDescriptor(target, source);
    EXPECT_EQ(target.GetType(), 6404);

    target = source; // the host's implicit operator= calls the base's
    EXPECT_EQ(copies, 2);
}

TEST(Copies, CopyConstructionCallsCopyDirectly) {
    int copies = 0;
    const CountingCpuInfo source(1, 100, 4, 8, true, "source", &copies);
    const CountingCpuInfo derived_copy(source);
    const RovikCpuInfo sliced_copy(source);
    EXPECT_EQ(copies, 0);
    ExpectSameDescriptor(derived_copy, source);
    ExpectSameDescriptor(sliced_copy, source);
}

// --- Binary interface ------------------------------------------------------------------

// A pointer to a virtual member function holds 1 plus the byte offset of its slot in the
// virtual table (Itanium C++ ABI, used by g++ on both targets).
template <typename Member> std::ptrdiff_t SlotOf(Member member) {
    struct Representation {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation), "Itanium member pointer");
    Representation representation;
    std::memcpy(&representation, &member, sizeof representation);
    EXPECT_EQ(representation.pointer % static_cast<std::ptrdiff_t>(sizeof(void*)), 1);
    return (representation.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

class SlotProbe : public RovikCpuInfo {
  public:
    static std::ptrdiff_t CopySlot() { return SlotOf(&SlotProbe::Copy); }
};

TEST(BinaryInterface, VirtualTableOrder) {
    using LabelIntoBufferFn = int (CpuInfo::*)(char*, unsigned int) const;
    using LabelIntoStringFn = int (RovikCpuInfo::*)(std::string&) const;
    EXPECT_EQ(SlotOf(&CpuInfo::GetProcessorID), 0);
    EXPECT_EQ(SlotOf(&CpuInfo::GetType), 1);
    EXPECT_EQ(SlotOf(static_cast<LabelIntoBufferFn>(&CpuInfo::GetLabel)), 2);
    EXPECT_EQ(SlotOf(&RovikCpuInfo::GetProcessorID), 0);
    EXPECT_EQ(SlotOf(&RovikCpuInfo::GetType), 1);
    // Slots 3 and 4 hold the two forms of the virtual destructor.
    EXPECT_EQ(SlotOf(static_cast<LabelIntoStringFn>(&RovikCpuInfo::GetLabel)), 5);
    EXPECT_EQ(SlotProbe::CopySlot(), 6);
}

// The library's own virtual table, as its constructors install it: the exported table, its
// slots holding the exported members in the order above.
const std::string kStringType = "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";
const std::string kSlotSymbols[] = {
    "_ZNK4Veko4Kalm5Rovik12RovikCpuInfo14GetProcessorIDEv",
    "_ZNK4Veko4Kalm5Rovik12RovikCpuInfo7GetTypeEv",
    "_ZNK4Veko4Kalm5Rovik12RovikCpuInfo8GetLabelEPcj",
    "_ZN4Veko4Kalm5Rovik12RovikCpuInfoD1Ev", // complete-object destructor
    "_ZN4Veko4Kalm5Rovik12RovikCpuInfoD0Ev", // deleting destructor
    "_ZNK4Veko4Kalm5Rovik12RovikCpuInfo8GetLabelER" + kStringType,
    "_ZN4Veko4Kalm5Rovik12RovikCpuInfo4CopyERKS2_",
};

TEST(BinaryInterface, LibraryVirtualTableHoldsTheExportedMembersInOrder) {
    const RovikCpuInfo descriptor;
    const void* const* slots;
    std::memcpy(&slots, static_cast<const void*>(&descriptor), sizeof slots);
    // The table's symbol starts with the offset to the top and the type information.
    const auto* table = static_cast<const char*>(
        rovikif_test::LibraryExport("_ZTVN4Veko4Kalm5Rovik12RovikCpuInfoE"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(reinterpret_cast<const char*>(slots), table + 2 * sizeof(void*));
    for (std::size_t slot = 0; slot < std::size(kSlotSymbols); ++slot) {
        const void* member = rovikif_test::LibraryExport(kSlotSymbols[slot]);
        ASSERT_NE(member, nullptr) << kSlotSymbols[slot];
        EXPECT_EQ(slots[slot], member) << "slot " << slot << ": " << kSlotSymbols[slot];
    }
}

TEST(BinaryInterface, SizeAndAlignment) {
    EXPECT_EQ(sizeof(CpuInfo), sizeof(void*));
    EXPECT_EQ(alignof(CpuInfo), alignof(void*));
    EXPECT_EQ(alignof(RovikCpuInfo), 8u);
#if defined(__GLIBCXX__) && defined(_GLIBCXX_USE_CXX11_ABI) && _GLIBCXX_USE_CXX11_ABI
    EXPECT_EQ(sizeof(RovikCpuInfo), 64u);
#endif
}

TEST(BinaryInterface, FieldLayout) {
    std::string label = "layout";
    const RovikCpuInfo descriptor(11, 2, 33, 44, true, label); // type 2033
    // FieldsOf reads the numbers and the flag at their places in the layout.
    EXPECT_EQ(FieldsOf(descriptor), (DescriptorFields{11, 2, 33, 2033, 44, true, "layout"}));
    // The label follows at the next 8-byte boundary: pointer, five numbers, flag, padding.
    EXPECT_EQ(sizeof(RovikCpuInfo), 32 + sizeof(std::string));
}

} // namespace

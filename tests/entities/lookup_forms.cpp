// Modules whose dynamic symbols take the forms an export can take, for the comparison of
// RovikIF's look-ups with the system loader's (tests/platform/platform_lookup_test.cpp).
// Every build defines the plain functions and objects; LOOKUP_FORM_<NAME> adds that form's
// symbols; LOOKUP_TOOLCHAIN tells the builds of one form apart where a name must differ
// between them (a GNU unique symbol is one object for the whole process).
#include <cstdio>

#define LOOKUP_JOIN2(a, b) a##_##b
#define LOOKUP_JOIN(a, b) LOOKUP_JOIN2(a, b)
#define LOOKUP_TEXT2(a) #a
#define LOOKUP_TEXT(a) LOOKUP_TEXT2(a)

extern "C" {

// Enough symbols that the hash tables have several buckets and chains of more than one.
#define LOOKUP_PLAIN(n)                                                                            \
    int lookup_function_##n(int x) {                                                               \
        return x + n;                                                                              \
    }                                                                                              \
    int lookup_object_##n = n;
#define LOOKUP_PLAIN_TEN(t)                                                                        \
    LOOKUP_PLAIN(t##0)                                                                             \
    LOOKUP_PLAIN(t##1)                                                                             \
    LOOKUP_PLAIN(t##2)                                                                             \
    LOOKUP_PLAIN(t##3)                                                                             \
    LOOKUP_PLAIN(t##4)                                                                             \
    LOOKUP_PLAIN(t##5)                                                                             \
    LOOKUP_PLAIN(t##6)                                                                             \
    LOOKUP_PLAIN(t##7)                                                                             \
    LOOKUP_PLAIN(t##8)                                                                             \
    LOOKUP_PLAIN(t##9)
LOOKUP_PLAIN(0)
LOOKUP_PLAIN(1)
LOOKUP_PLAIN(2)
LOOKUP_PLAIN(3)
LOOKUP_PLAIN(4)
LOOKUP_PLAIN(5)
LOOKUP_PLAIN(6)
LOOKUP_PLAIN(7)
LOOKUP_PLAIN(8)
LOOKUP_PLAIN(9)
LOOKUP_PLAIN_TEN(1)
LOOKUP_PLAIN_TEN(2)
LOOKUP_PLAIN_TEN(3)

// An import: the module's dependencies define names that it does not.
int lookup_print(const char* text) {
    return std::puts(text);
}

#ifdef LOOKUP_FORM_VERSIONS
// One name in a default version and in a hidden one (the version script names both), and a
// name in a hidden version alone.
int lookup_versioned_old(void) {
    return 1;
}
int lookup_versioned_new(void) {
    return 2;
}
int lookup_only_old_impl(void) {
    return 3;
}
__asm__(".symver lookup_versioned_old, lookup_versioned@LOOKUP_1\n"
        ".symver lookup_versioned_new, lookup_versioned@@LOOKUP_2\n"
        ".symver lookup_only_old_impl, lookup_only_old@LOOKUP_1\n");
#endif

#ifdef LOOKUP_FORM_PROTECTED
__attribute__((visibility("protected"))) int lookup_protected_function(int x) {
    return x;
}
__attribute__((visibility("protected"))) int lookup_protected_object = 1;
#endif

#ifdef LOOKUP_FORM_WEAK
__attribute__((weak)) int lookup_weak_function(int x) {
    return x;
}
__attribute__((weak)) int lookup_weak_object = 1;
#endif

#ifdef LOOKUP_FORM_IFUNC
// An indirect function: the loader calls the resolver for its address (a resolver of
// external linkage: clang takes no other from C++).
static int lookup_indirect_target(int x) {
    return x * 2;
}
typedef int (*lookup_indirect_type)(int);
lookup_indirect_type lookup_indirect_resolver(void) {
    return lookup_indirect_target;
}
int lookup_indirect(int) __attribute__((ifunc("lookup_indirect_resolver")));
#endif

#ifdef LOOKUP_FORM_THREAD_LOCAL
__thread int lookup_thread_local = 7;
__thread int lookup_thread_local_zero;
#endif

#ifdef LOOKUP_FORM_ABSOLUTE
// Absolute symbols: one at 0 here, one at lookup_function_0's offset (lookup_absolute.ld).
__asm__(".globl lookup_absolute_zero\n"
        ".set lookup_absolute_zero, 0\n");
#endif

#ifdef LOOKUP_FORM_UNIQUE
// GNU unique objects: one made by the assembler, and (gcc's -fgnu-unique) the static of an
// inline function.
#define LOOKUP_UNIQUE_OBJECT LOOKUP_TEXT(LOOKUP_JOIN(lookup_unique_object, LOOKUP_TOOLCHAIN))
// clang-format off
__asm__(".pushsection .data\n"
        ".globl " LOOKUP_UNIQUE_OBJECT "\n"
        ".type " LOOKUP_UNIQUE_OBJECT ", @gnu_unique_object\n"
        ".size " LOOKUP_UNIQUE_OBJECT ", 4\n"
        ".balign 4\n"
        LOOKUP_UNIQUE_OBJECT ":\n"
        ".long 5\n"
        ".popsection\n");
// clang-format on
#endif

} // extern "C"

#ifdef LOOKUP_FORM_UNIQUE
#define LOOKUP_UNIQUE_COUNTER LOOKUP_JOIN(lookup_unique_counter, LOOKUP_TOOLCHAIN)
inline int& LOOKUP_UNIQUE_COUNTER() {
    static int value = 1;
    return value;
}
extern "C" int lookup_use_unique(void) {
    return ++LOOKUP_UNIQUE_COUNTER();
}
#endif

#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/ from the cases the
unit tests know by name. Each target's harness documents the layout it reads."""
import os
import struct
import shutil

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus")

def texts(*parts):
    return b"\0".join(p.encode("latin-1") if isinstance(p, str) else p for p in parts)

# libstdc++'s format flags
LEFT, HEX, SHOWPOS, INTERNAL = 32, 8, 2048, 16

def append_number(unsigned, value, flags=0, precision=0, width=0, fill=b"\0", before=b""):
    head = struct.pack("<BiihB", 1 if unsigned else 0, flags, precision, width, fill[0])
    return head + struct.pack("<Q" if unsigned else "<i", value) + before

def format_buffer(bounded, kind, size, template, numbers=(), strings=()):
    args = [0] * 8
    for i, n in enumerate(numbers):
        args[i] = n & 0xFFFFFFFFFFFFFFFF
    kinds = {"int": 0, "longlong": 1, "double": 2, "text": 3}
    head = struct.pack("<BH", (1 if bounded else 0) | (kinds[kind] << 1), size)
    return head + struct.pack("<8Q", *args) + texts(template, *strings)

def double_bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]

def time_format(size, pattern, snapshot=True):
    return struct.pack("<hB", size, 1 if snapshot else 0) + pattern.encode()

def log_record(category, detail, text, copies=0):
    return struct.pack("<iiH", category, detail, copies) + text.encode("latin-1")

seeds = {
    "parse_number": {
        "trailing_letters": b"12abc", "leading_blank": b" 12", "letters": b"abc", "zero": b"0",
        "hex_prefix_alone": b"0x", "hex_prefix_upper_alone": b"0X", "hex": b"0x1F",
        "hex_upper_prefix": b"0X1f", "octal": b"017", "octal_eight": b"010",
        "octal_not_a_digit": b"09", "double_zero": b"00", "blank_before_hex": b" 0x1F",
        "plus": b"+5", "minus_one": b"-1", "largest": b"18446744073709551615",
        "twenty_nines": b"9" * 20, "empty": b"",
    },
    "append_number": {
        "signed_plain": append_number(False, -42),
        "unsigned_largest": append_number(True, 2**64 - 1),
        "zero_fill": append_number(False, 42, width=5, fill=b"0"),
        "blank_fill": append_number(False, 42, width=5),
        "left_blank_fill": append_number(False, 42, flags=LEFT, width=5, fill=b" "),
        "hex_flag": append_number(False, 255, flags=HEX),
        "internal_showpos": append_number(False, 7, flags=INTERNAL | SHOWPOS, width=6, fill=b"*"),
        "appends": append_number(True, 7, before=b"pid_"),
    },
    "format_buffer": {
        "cpu_text": format_buffer(False, "text", 0, "%s-%s", strings=("cpu", "core0")),
        "padded_int": format_buffer(False, "int", 0, "%s-%04d", numbers=(7, 0)),
        "bounded_cut": format_buffer(True, "int", 6, "value=%d", numbers=(12345,)),
        "bounded_fits": format_buffer(True, "int", 12, "value=%d", numbers=(12345,)),
        "bounded_one": format_buffer(True, "int", 1, "value=%d", numbers=(12345,)),
        "bounded_zero": format_buffer(True, "int", 0, "value=%d", numbers=(12345,)),
        "error_code": format_buffer(True, "longlong", 1024, "error %u (0x%08x)",
                                    numbers=(193, 193)),
        "character": format_buffer(True, "int", 8, "[%c]", numbers=(0,)),
        "doubles": format_buffer(True, "double", 40, "%.2f %e %a",
                                 numbers=[double_bits(x) for x in (3.14159, 1e300, -0.5)]),
        "strings_cut": format_buffer(True, "text", 10, "%-8s|%.3s",
                                     strings=("RovikIF", "abcdef")),
        "percent": format_buffer(False, "int", 0, "100%% of %d", numbers=(3,)),
    },
    "replace_all": {
        "slashes": texts("C:/Users/u/", "/", "\\"),
        "dll_at_end": texts("C:\\t\\m.dll", ".dll", ""),
        "dll_twice": texts("m.dll.dll", ".dll", ""),
        "dll_not_examined": texts("a.dllb.dll", ".dll", ""),
        "four_backslashes": texts("a\\\\\\\\b", "\\\\", "\\"),
        "no_occurrence": texts("abc", "x", "y"),
        "refinds_itself": texts("aaa", "a", "aa"),
        "longer_refound_inside": texts("abab", "ab", "xab"),
        "empty_search": texts("abc", "", "x"),
    },
    "split_first": {
        "backslash": texts("a\\b\\c", "\\", "old", "old"),
        "no_delimiter": texts("abc", "\\"),
        "empty_text": texts("", "\\"),
        "leading_delimiter": texts("\\abc", "\\"),
        "trailing_delimiter": texts("abc\\", "\\"),
        "empty_delimiter": texts("abc", ""),
        "long_delimiter": texts("abXYcdXYef", "XY"),
    },
    "replace_all_in_buffer": {
        "milliseconds": b"\x00" + texts("%H:%M:%S:%s | ", "%s", "042"),
        "twice": b"\x08" + texts("%s and %s", "%s", "009"),
        "no_leading_zeros": b"\x00" + texts("%#s", "%#s", "9"),
        "does_not_fit": b"\x00" + texts("%s", "%s", "0420"),
        "just_fits": b"\x01" + texts("%s", "%s", "042"),
        "none": b"\x00" + texts("%H", "%s", "042"),
    },
    "platform_name": {
        "bare": texts("", "m"), "named": texts("", "m.dll"), "only_extension": texts("", ".dll"),
        "twice": texts("", "m.dll.dll"), "directory_named_like_a_module": texts("", "C:\\tools.dll\\m"),
        "module_in_such_a_directory": texts("", "C:\\tools.dll\\m.dll"),
        "slash_ends_a_component": texts("", "a.dll/m"), "appended": texts("out", "x"),
    },
    "normalize_path": {
        "four_backslashes": b"a\\\\\\\\b", "double_slash": b"a//b",
        "network": b"\\\\srv\\home\\u", "forward": b"C:/Users/u/", "trailing": b"C:\\Users\\u\\",
    },
    "append_path_component": {
        "empty_path": texts("", ".VEKO-trace"),
        "plain": texts("C:\\Users\\u", ".VEKO-trace"),
        "trailing_backslash": texts("C:\\Users\\u\\", ".VEKO-trace"),
        "forward_slashes": texts("C:/Users/u/", ".VEKO-trace"),
        "network": texts("\\\\srv\\home\\u", ".VEKO-trace"),
        "data": texts("C:\\Users\\u\\.VEKO-trace", "data"),
    },
    "create_directory_path": {
        "two_levels": b"a\\b", "doubled_backslash": b"a\\\\b", "trailing": b"a\\b\\",
        "empty": b"", "forward_slash_inside": b"a/b\\c", "dot": b".\\a", "drive_inside": b"a\\x:\\b",
        "trace_tree": b".VEKO-trace\\settings",
    },
    "time_format": {
        "time_of_day": time_format(4090, "%H:%M:%S:%s | "),
        "date": time_format(4090, "%m/%d/%y | "),
        "date_and_time": time_format(4090, "%m/%d/%y %H:%M:%S:%s | "),
        "no_leading_zeros": time_format(16, "%#s"),
        "twice": time_format(32, "%s%s"),
        "cut_pattern": time_format(4, "%H:%M:%S"),
        "size_zero": time_format(0, "%H"),
        "negative_size": time_format(-1, "%H"),
        "millisecond_does_not_fit": time_format(3, "%s"),
        "unknown_conversion": time_format(64, "%H %q %M"),
        "before_any_snapshot": time_format(8, "%H", snapshot=False),
    },
    "read_trace_level": {
        "level": b"3", "blank_and_letters": b" 2abc", "minus": b"-1", "plus": b"+6",
        "blanks": b"\t\n 5", "letters": b"abc", "empty": b"", "too_large": b"99999999999",
        "too_small": b"-99999999999", "int_max": b"2147483647", "int_min": b"-2147483648",
    },
    "log_record": {
        "created": log_record(1, 2, "RovikIF: CreateSystem() is passed"),
        "error": log_record(16, 2, "an error"),
        "two_categories": log_record(3, 2, "both"),
        "no_time": log_record(1, 0, "plain"),
        "detail_seven": log_record(1, 7, "plain"),
        "date": log_record(1, 1, "dated"),
        "date_and_time": log_record(1, 3, "dated and timed"),
        "function_entry": log_record(4, 0, "Function entry\n"),
        "crlf": log_record(1, 2, "line\r\n"),
        "lfcr": log_record(1, 2, "line\n\r"),
        "two_line_feeds": log_record(1, 2, "line\n\n"),
        "long": log_record(1, 2, "PATH=C:\\Windows;", copies=400),
        "category_zero": log_record(0, 2, "dropped"),
        "high_bit": log_record(32, 2, "no letter"),
        "percent_in_message": log_record(1, 2, "%s %n %d"),
    },
}

for target, files in seeds.items():
    directory = os.path.join(corpus, target)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for name, content in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(content)

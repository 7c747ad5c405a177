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

# ---- module_tables: small module images, whole and with damaged tables ---------------------
# A minimal ELF64 shared object: one loadable segment holding everything at addresses equal
# to its file offsets, the dynamic segment, a SysV or GNU hash table, the dynamic symbols,
# their names and (optionally) their versions.
def gnu_hash(name):
    h = 5381
    for c in name.encode():
        h = (h * 33 + c) & 0xFFFFFFFF
    return h

def elf_image(names, hash_style="sysv", versions=None, damage=None):
    count = len(names) + 1
    strings = b"\0" + b"".join(n.encode() + b"\0" for n in names)
    offsets, at = [], 1
    for n in names:
        offsets.append(at)
        at += len(n) + 1
    if hash_style == "sysv":
        chains = count if damage != "count_past_the_table" else 0x7FFFFFFF
        hash_table = struct.pack("<II", 1, chains) + struct.pack("<I", count - 1) + \
            struct.pack("<%dI" % count, *([0] + list(range(count - 1))))
    else:
        buckets = 1 if damage != "count_past_the_table" else 0x7FFFFFFF
        chain = [gnu_hash(n) & ~1 for n in names]
        chain[-1] |= 1
        hash_table = struct.pack("<IIII", buckets, 1, 1, 6) + struct.pack("<Q", 2**64 - 1) + \
            struct.pack("<I", 1) + struct.pack("<%dI" % len(chain), *chain)
    header_size, segments = 64, 2
    hash_at = header_size + 56 * segments
    symbols_at = (hash_at + len(hash_table) + 7) & ~7
    symbols = struct.pack("<IBBHQQ", 0, 0, 0, 0, 0, 0)
    for i, offset in enumerate(offsets):
        if damage == "name_outside" and i == 0:
            offset = 0x7FFFFFFF
        symbols += struct.pack("<IBBHQQ", offset, 0x12, 0, 1, 0x1000 + 16 * i, 16)
    strings_at = symbols_at + len(symbols)
    versions_at = (strings_at + len(strings) + 1) & ~1
    version_table = b"" if versions is None else struct.pack("<%dH" % count, 0, *versions)
    dynamic_at = (versions_at + len(version_table) + 7) & ~7
    strings_size = len(strings) if damage != "name_without_end" else offsets[-1] + 1
    entries = [(4 if hash_style == "sysv" else 0x6FFFFEF5, hash_at),
               (5, strings_at if damage != "table_outside" else 0x7FFFFFFFFFF0),
               (6, symbols_at), (10, strings_size), (11, 24)]
    if versions is not None:
        entries.append((0x6FFFFFF0, versions_at))
    entries.append((0, 0))
    dynamic = b"".join(struct.pack("<qQ", tag, value) for tag, value in entries)
    size = dynamic_at + len(dynamic)
    header = b"\x7fELF" + bytes([2, 1, 1, 0]) + bytes(8) + struct.pack(
        "<HHIQQQIHHHHHH", 3, 62, 1, 0, header_size, 0, 0, header_size, 56, segments, 64, 0, 0)
    program_headers = struct.pack("<IIQQQQQQ", 1, 5, 0, 0, 0, size, size, 0x1000)
    if damage != "no_dynamic":
        program_headers += struct.pack("<IIQQQQQQ", 2, 6, dynamic_at, dynamic_at, dynamic_at,
                                       len(dynamic), len(dynamic), 8)
    else:
        program_headers += struct.pack("<IIQQQQQQ", 6, 4, 0, 0, 0, 0, 0, 8)
    image = bytearray(size)
    for at, part in ((0, header + program_headers), (hash_at, hash_table),
                     (symbols_at, symbols), (strings_at, strings), (versions_at, version_table),
                     (dynamic_at, dynamic)):
        image[at:at + len(part)] = part
    return bytes(image)

# A minimal PE32+ DLL: the headers, one section ".edata" holding the export directory, its
# function, name and ordinal tables, the module's name and the export names.
def pe_image(names, damage=None):
    section_rva, raw_at, count = 0x1000, 0x200, len(names)
    functions_at = 40
    names_at = functions_at + 4 * count
    ordinals_at = names_at + 4 * count
    dll_name_at = ordinals_at + 2 * count
    dll_name = b"seed.dll\0"
    text = b"".join(n.encode() + b"\0" for n in names)
    text_at = dll_name_at + len(dll_name)
    name_rvas, at = [], section_rva + text_at
    for n in names:
        name_rvas.append(at)
        at += len(n) + 1
    data_size = text_at + len(text)
    if damage == "name_outside":
        name_rvas[0] = 0xFFFFFFF0
    number_of_names = count if damage != "count_past_the_table" else 0x7FFFFFFF
    names_rva = section_rva + names_at if damage != "table_outside" else 0xFFFFFFF0
    directory = struct.pack("<IIHHIIIIIII", 0, 0, 0, 0, section_rva + dll_name_at, 1, count,
                            number_of_names, section_rva + functions_at, names_rva,
                            section_rva + ordinals_at)
    data = directory + struct.pack("<%dI" % count, *([0x2000] * count)) + \
        struct.pack("<%dI" % count, *name_rvas) + struct.pack("<%dH" % count, *range(count)) + \
        dll_name + text
    raw_size = (len(data) + 0x1FF) & ~0x1FF
    virtual_size = data_size if damage != "name_without_end" else data_size - 1
    machine = 0x8664 if damage != "machine_i386" else 0x014C
    file_header = struct.pack("<HHIIIHH", machine, 1, 0, 0, 0, 240, 0x2022)
    optional = bytearray(240)
    struct.pack_into("<H", optional, 0, 0x20B)
    struct.pack_into("<QII", optional, 24, 0x180000000, 0x1000, 0x200)
    struct.pack_into("<II", optional, 56, 0x2000, 0x200)  # SizeOfImage, SizeOfHeaders
    struct.pack_into("<H", optional, 68, 3)
    struct.pack_into("<I", optional, 108, 16)
    struct.pack_into("<II", optional, 112, section_rva, len(data))
    section = b".edata\0\0" + struct.pack("<IIIIIIHHI", virtual_size, section_rva, raw_size,
                                            raw_at, 0, 0, 0, 0, 0x40000040)
    dos = bytearray(64)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 64)
    headers = bytes(dos) + b"PE\0\0" + file_header + bytes(optional) + section
    image = headers + bytes(raw_at - len(headers)) + data + bytes(raw_size - len(data))
    if damage == "cut_short":
        image = image[:raw_at + len(data) // 2]
    return image

seed_names = ["CreateSystem", "ReleaseSystem", "ProgramRovik", "HasPreciseBP",
              "_Z12ProgramRovikPviiS_PPc"]
seeds["module_tables"] = {
    "elf_sysv_hash": elf_image(seed_names),
    "elf_gnu_hash": elf_image(seed_names, hash_style="gnu"),
    "elf_versions": elf_image(seed_names, versions=[1, 2, 0x8002, 1, 0]),
    "pe_exports": pe_image(seed_names),
}
for damage in ("count_past_the_table", "table_outside", "name_outside", "name_without_end"):
    seeds["module_tables"]["elf_sysv_" + damage] = elf_image(seed_names, damage=damage)
    seeds["module_tables"]["elf_gnu_" + damage] = elf_image(seed_names, "gnu", damage=damage)
    seeds["module_tables"]["pe_" + damage] = pe_image(seed_names, damage=damage)
seeds["module_tables"]["elf_no_dynamic"] = elf_image(seed_names, damage="no_dynamic")
seeds["module_tables"]["pe_machine_i386"] = pe_image(seed_names, damage="machine_i386")
seeds["module_tables"]["pe_cut_short"] = pe_image(seed_names, damage="cut_short")

for target, files in seeds.items():
    directory = os.path.join(corpus, target)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for name, content in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(content)

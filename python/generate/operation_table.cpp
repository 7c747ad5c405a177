// Writes rovikif/_operations.py, the Python package's table of RovikIF's operations, from the
// operation list itself: the rows are expanded here by the C++ preprocessor, as every other
// consumer of the list expands them, so that a new row, or a row written in another of the
// list's forms, reaches Python without an edit. The docstrings are the comments of rovikif.h
// above each export's declaration.
//
//     operation_table INCLUDE/rovikif/rovikif.h OUTPUT.py
//
// Built and run at build time (by CMake, and by setup.py for pip), with operations/ and
// interface/ on the include path.
#include "NotLoaded.h"
#include "OperationList.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Parameter {
    std::string type;
    std::string name;
};

struct Row {
    std::string kind; // lifecycle, query, lifecycle entry point, forwarded, forwarded by hand,
                      // fallback entry point
    std::string result;
    std::string exportName;
    std::string entryPoint;
    std::string notLoadedName;
    long long notLoadedResult = 0;
    bool notLoadedText = false;
    std::vector<Parameter> parameters;
    std::vector<Parameter> passedOn;
};

template <typename Answer> Row Forwarded(const char* kind, const char* result, const char* exportName,
                                          const char* entryPoint, const char* notLoadedName,
                                          rovikif::NotLoaded<Answer> notLoaded,
                                          std::vector<Parameter> parameters,
                                          std::vector<Parameter> passedOn) {
    Row row;
    row.kind = kind;
    row.result = result;
    row.exportName = exportName;
    row.entryPoint = entryPoint;
    row.notLoadedName = notLoadedName;
    row.notLoadedResult = static_cast<long long>(notLoaded.result);
    row.notLoadedText = notLoaded.handsOutErrorText;
    row.parameters = std::move(parameters);
    row.passedOn = std::move(passedOn);
    return row;
}

Row Other(const char* kind, const char* result, const char* exportName, const char* entryPoint,
          std::vector<Parameter> parameters, std::vector<Parameter> passedOn) {
    Row row;
    row.kind = kind;
    row.result = result;
    row.exportName = exportName;
    row.entryPoint = entryPoint;
    row.parameters = std::move(parameters);
    row.passedOn = std::move(passedOn);
    return row;
}

#define OPERATION_TABLE_PARAMETER(type, name)                                                      \
    Parameter { #type, #name }
#define OPERATION_TABLE_PARAMETERS(parameters)                                                     \
    std::vector<Parameter> {                                                                       \
        ROVIKIF_PP_MAP(OPERATION_TABLE_PARAMETER, ROVIKIF_PP_UNPAREN parameters)                   \
    }

using namespace rovikif;

const std::vector<Row> kRows = {
#define ROVIKIF_LIFECYCLE_EXPORT(Result, Export, Parameters)                                       \
    Other("lifecycle", #Result, #Export, "", OPERATION_TABLE_PARAMETERS(Parameters), {}),
#define ROVIKIF_QUERY_EXPORT(Result, Export, Parameters)                                           \
    Other("query", #Result, #Export, "", OPERATION_TABLE_PARAMETERS(Parameters), {}),
#define ROVIKIF_LIFECYCLE_ENTRY_POINT(EntryPoint, PassedOn)                                        \
    Other("lifecycle entry point", "", "", #EntryPoint, {}, OPERATION_TABLE_PARAMETERS(PassedOn)),
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    Forwarded("forwarded", #Result, #Export, #EntryPoint, #NotLoaded, NotLoaded,                   \
              OPERATION_TABLE_PARAMETERS(Parameters), OPERATION_TABLE_PARAMETERS(PassedOn)),
#define ROVIKIF_FORWARDED_BY_HAND(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)     \
    Forwarded("forwarded by hand", #Result, #Export, #EntryPoint, #NotLoaded, NotLoaded,           \
              OPERATION_TABLE_PARAMETERS(Parameters), OPERATION_TABLE_PARAMETERS(PassedOn)),
#define ROVIKIF_FALLBACK_ENTRY_POINT(Export, EntryPoint, PassedOn)                                 \
    Other("fallback entry point", "", #Export, #EntryPoint, {},                                    \
          OPERATION_TABLE_PARAMETERS(PassedOn)),
#include "RovikOperations.def"
};

bool IsForwarded(const Row& row) {
    return row.kind == "forwarded" || row.kind == "forwarded by hand";
}

// A Python string literal in double quotes: printable ASCII as it is, the rest escaped.
std::string Literal(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte > 0x7e) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// ReadCounterValue -> read_counter_value, DSPHaltRefresh -> dsp_halt_refresh, GetDPMask ->
// get_dp_mask, systemId -> system_id.
std::string PythonName(const std::string& name) {
    static const std::set<std::string> kKeywords = {
        "False", "None",   "True",    "and",      "as",       "assert", "async",  "await",
        "break", "class",  "continue", "def",     "del",      "elif",   "else",   "except",
        "finally", "for",  "from",    "global",   "if",       "import", "in",     "is",
        "lambda", "nonlocal", "not",  "or",       "pass",     "raise",  "return", "try",
        "while", "with",   "yield",   "self"};
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (std::isupper(c) && i > 0) {
            const unsigned char before = static_cast<unsigned char>(name[i - 1]);
            const bool nextLower =
                i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
            if (std::islower(before) || std::isdigit(before) || (std::isupper(before) && nextLower))
                out += '_';
        }
        out += static_cast<char>(std::tolower(c));
    }
    return kKeywords.count(out) != 0 ? out + "_" : out;
}

// The type hint of a parameter of the list's C type.
std::string Hint(const std::string& type) {
    if (type == "int" || type == "long long")
        return "int";
    if (type == "bool")
        return "bool";
    if (type == "const char*")
        return "Text";
    if (!type.empty() && type.back() == '*')
        return "PointerArgument";
    return "object";
}

// The comment of rovikif.h above the export's declaration, its "// " taken off each line.
std::string HeaderComment(const std::vector<std::string>& header, const std::string& exportName) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& line = header[i];
        if (line.rfind("ROVIKIF_API ", 0) != 0 || line.find(" " + exportName + "(") == std::string::npos)
            continue;
        std::vector<std::string> comment;
        for (std::size_t j = i; j > 0; --j) {
            const std::string& above = header[j - 1];
            if (above.rfind("//", 0) != 0)
                break;
            comment.insert(comment.begin(), above.size() > 3 ? above.substr(3) : std::string());
        }
        std::string text;
        for (const std::string& part : comment)
            text += (text.empty() ? "" : "\n") + part;
        return text;
    }
    return "";
}

bool IsSystemId(const Parameter& parameter) {
    return parameter.name == "systemId";
}

// One method of the operation, on the library (every parameter) or on a system (the system
// id its own).
void WriteMethod(std::ostream& out, const Row& row, const std::string& doc, bool bound) {
    std::string signature = "self";
    std::string arguments;
    for (const Parameter& parameter : row.parameters) {
        const std::string name = PythonName(parameter.name);
        if (bound && IsSystemId(parameter)) {
            arguments += "self.system_id, ";
            continue;
        }
        signature += ", " + name + ": " + Hint(parameter.type);
        arguments += name + ", ";
    }
    out << "    def " << PythonName(row.exportName) << "(" << signature << ") -> Answer:\n";
    out << "        " << Literal(doc) << "\n";
    out << "        return self._call(" << Literal(row.exportName) << ", (" << arguments << "))\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: operation_table ROVIKIF_H OUTPUT.py\n";
        return 2;
    }
    std::ifstream headerFile(argv[1]);
    if (!headerFile) {
        std::cerr << "operation_table: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::string> header;
    for (std::string line; std::getline(headerFile, line);)
        header.push_back(line);

    std::ostringstream out;
    out << "# The operations of RovikIF's C interface, generated from operations/RovikOperations.def\n"
           "# by python/generate/operation_table.cpp at build time: edit the list, not this file.\n"
           "\"\"\"The operation list's rows, and a method for each forwarded operation.\"\"\"\n\n"
           "from __future__ import annotations\n\n"
           "from ._calls import Answer, BoundOperations, Operations, PointerArgument, Text\n"
           "from ._table import NotLoadedAnswer, Parameter, Row\n\n"
           "__all__ = [\"ROWS\", \"LibraryOperations\", \"SystemOperations\"]\n\n"
           "ROWS: tuple[Row, ...] = (\n";
    for (const Row& row : kRows) {
        out << "    Row(kind=" << Literal(row.kind) << ", export=" << Literal(row.exportName)
            << ", entry_point=" << Literal(row.entryPoint) << ", result=" << Literal(row.result)
            << ",\n        parameters=(";
        for (const Parameter& parameter : row.parameters)
            out << "Parameter(" << Literal(parameter.type) << ", " << Literal(parameter.name)
                << "), ";
        out << "),\n        passed_on=(";
        for (const Parameter& parameter : row.passedOn)
            out << "Parameter(" << Literal(parameter.type) << ", " << Literal(parameter.name)
                << "), ";
        out << "),\n        not_loaded=";
        if (IsForwarded(row))
            out << "NotLoadedAnswer(" << Literal(row.notLoadedName) << ", " << row.notLoadedResult
                << ", " << (row.notLoadedText ? "True" : "False") << ")";
        else
            out << "None";
        out << ",\n        doc=" << Literal(HeaderComment(header, row.exportName)) << "),\n";
    }
    out << ")\n\n";

    for (const bool bound : {false, true}) {
        out << "\n\nclass " << (bound ? "SystemOperations(BoundOperations)" : "LibraryOperations(Operations)")
            << ":\n"
            << "    " << Literal(bound ? "The forwarded operations on one system: its id is passed for you."
                                       : "The forwarded operations, each with the system id where the list has it.")
            << "\n\n    __slots__ = ()\n\n";
        for (const Row& row : kRows) {
            if (!IsForwarded(row))
                continue;
            std::string doc = HeaderComment(header, row.exportName);
            doc += std::string(doc.empty() ? "" : "\n\n") + "RovikIF's " + row.exportName +
                   " (entry point " + row.entryPoint + "); a system without a module answers " +
                   std::to_string(row.notLoadedResult) +
                   (row.notLoadedText ? " with RovikIF's message text." : " without a text.") +
                   "\nAnswers the result and the error text.";
            WriteMethod(out, row, doc, bound);
        }
    }

    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    if (!file.flush()) {
        std::cerr << "operation_table: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}

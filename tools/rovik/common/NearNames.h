// Names close to a misspelt one, for "did you mean" hints and check's near misses: the
// candidates within a small edit distance, letter case ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rovik {

// The edit distance between two names with letter case ignored: insertions, deletions,
// substitutions and transpositions of neighbours count one each.
std::size_t NameDistance(std::string_view a, std::string_view b);

// The distance up to which a name counts as a near miss of another: 1 for names of up to 4
// characters, 2 up to 8, 3 beyond, the longer of the two names counted (so that "brk" is
// near "break").
std::size_t NearDistance(std::string_view name);

// The candidates near `name` (within NearDistance of the longer of the two; an exact match is
// not near, one that differs in letter case only is), nearest first, ties in the candidates'
// order.
std::vector<std::string> NearNames(std::string_view name,
                                   const std::vector<std::string_view>& candidates);

} // namespace rovik

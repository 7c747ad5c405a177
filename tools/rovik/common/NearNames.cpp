// Edit distance with case ignored, and the nearest names of a list.
#include "common/NearNames.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace rovik {

namespace {

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

std::size_t NameDistance(std::string_view a, std::string_view b) {
    // Optimal string alignment, keeping three rows of the table.
    const std::size_t n = b.size();
    std::vector<std::size_t> before(n + 1), previous(n + 1), current(n + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= n; ++j) {
            const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
                Lower(a[i - 2]) == Lower(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[n];
}

std::size_t NearDistance(std::string_view name) {
    if (name.size() <= 4)
        return 1;
    return name.size() <= 8 ? 2 : 3;
}

std::vector<std::string> NearNames(std::string_view name,
                                   const std::vector<std::string_view>& candidates) {
    struct Near {
        std::size_t distance;
        std::size_t order;
    };
    std::vector<Near> near;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i] == name)
            continue;
        const std::size_t distance = NameDistance(name, candidates[i]);
        if (distance <= NearDistance(candidates[i].size() > name.size() ? candidates[i] : name))
            near.push_back({distance, i});
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const Near& x, const Near& y) { return x.distance < y.distance; });
    std::vector<std::string> names;
    for (const Near& n : near)
        names.emplace_back(candidates[n.order]);
    return names;
}

} // namespace rovik

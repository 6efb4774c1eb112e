#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace sentrel {

// The nearest-rank percentile of the values: the smallest value that at least
// share (0.5 for the median, 0.95) of them do not exceed; none for no values.
// The values are reordered.
template <typename T> std::optional<T> nearestRank(std::vector<T> &values, double share)
{
    if (values.empty())
        return std::nullopt;
    const auto rank = std::max<size_t>(
        1, static_cast<size_t>(std::ceil(share * static_cast<double>(values.size()))));
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(std::min(rank, values.size()) - 1);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace sentrel

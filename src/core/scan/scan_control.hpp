#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace varnelle {

// What a scan needs from the thread that runs it: a stop request it checks at each
// step, and an optional progress report (bytes done of total), throttled to coarse steps.
struct ScanControl {
    const std::atomic<bool>* stop = nullptr;
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;

    [[nodiscard]] bool stopRequested() const {
        return stop != nullptr && stop->load(std::memory_order_relaxed);
    }
};

// Rows travel from a scan to whoever owns the table in batches, never one call per row.
template <typename Row>
using RowBatchSink = std::function<void(std::vector<Row>&& batch)>;

inline constexpr std::size_t kScanBatchRows = 4096;
inline constexpr std::uint64_t kScanProgressStep = std::uint64_t{1} << 20;

}  // namespace varnelle

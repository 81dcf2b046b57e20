#pragma once

#include <atomic>
#include <stdexcept>

// Thrown by work that saw its token cancelled, so that a half-done text can never pass for a result.
struct TextCommandCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// Set from the thread that shows the progress; read by the work between lines.
class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    void reset() noexcept { m_cancelled.store(false, std::memory_order_relaxed); }
    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }
    void throwIfCancelled() const {
        if (isCancelled())
            throw TextCommandCancelled();
    }

private:
    std::atomic<bool> m_cancelled{false};
};

// A text read at any offset from several threads, as a plain file is read
// in ranges; after a given number of reads it turns into another text (a
// file that shrinks or grows while it is read).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "wordlist/reading/line_block_reader.h"

namespace orvel::testing {

class StringRanges final : public RangedInput {
  public:
    explicit StringRanges(std::string text, std::size_t reads = 0, std::string changed = {})
        : text_(std::move(text)),
          size_(text_.size()),
          reads_(reads),
          changed_(std::move(changed)) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const override {
        const std::lock_guard lock(mutex_);
        if (reads_ > 0 && --reads_ == 0) {
            text_ = changed_;
        }
        if (offset >= text_.size()) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(size, text_.size() - offset);
        std::copy_n(text_.data() + offset, n, buffer);
        return n;
    }

  private:
    mutable std::mutex mutex_;
    mutable std::string text_;
    const std::uint64_t size_;  // when "opened"
    mutable std::size_t reads_;
    const std::string changed_;
};

}  // namespace orvel::testing

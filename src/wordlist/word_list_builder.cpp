#include "word_list_builder.h"

#include <cstring>

namespace orvel {

std::span<char> WordListBuilder::ReadSpace(std::size_t atLeast) {
    if (capacity_ - held_ < atLeast) {
        // Grow by doubling, so a line of any length costs amortised copies only.
        std::size_t capacity = capacity_ == 0 ? atLeast : capacity_;
        while (capacity - held_ < atLeast) {
            capacity *= 2;
        }
        auto grown = std::make_unique_for_overwrite<char[]>(capacity + PaddedWordScanner::Padding);
        if (held_ > 0) {
            std::memcpy(grown.get(), buffer_.get(), held_);
        }
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }
    return {buffer_.get() + held_, capacity_ - held_};
}

void WordListBuilder::Feed(std::string_view bytes) {
    const std::span<char> space = ReadSpace(bytes.size());
    if (!bytes.empty()) {
        std::memcpy(space.data(), bytes.data(), bytes.size());
    }
    Commit(bytes.size());
}

void WordListBuilder::ScanLines(std::size_t length) {
    // Words go to the collection in batches; the scanner keeps every view
    // valid until the scan ends.
    constexpr std::size_t Batch = 64;
    std::string_view batch[Batch];
    std::size_t n = 0;
    scanner_.Scan(std::string_view(buffer_.get(), length), [&](std::string_view word) {
        batch[n++] = word;
        if (n == Batch) {
            collection_->CollectPaddedWords(batch);
            n = 0;
        }
    });
    collection_->CollectPaddedWords(std::span<const std::string_view>(batch, n));
}

void WordListBuilder::Commit(std::size_t count) {
    if (ended_ || count == 0) {
        return;
    }
    char* const fresh = buffer_.get() + held_;
    const void* zero = std::memchr(fresh, 0, count);
    if (zero != nullptr) {
        count = static_cast<std::size_t>(static_cast<const char*>(zero) - fresh);
        ended_ = true;  // the rest of this input is not text
    }
    // Scan up to the last line break; the line after it may go on in the next
    // piece. A CR at the end of one piece and an LF at the start of the next
    // read as two line breaks: the empty line between them yields no word.
    std::size_t tail = count;
    while (tail > 0 && fresh[tail - 1] != '\n' && fresh[tail - 1] != '\r') {
        --tail;
    }
    const std::size_t total = held_ + count;
    if (tail == 0) {
        held_ = total;  // no line ends in this piece
        return;
    }
    const std::size_t scanned = held_ + tail;
    ScanLines(scanned);
    held_ = total - scanned;
    std::memmove(buffer_.get(), buffer_.get() + scanned, held_);
}

void WordListBuilder::EndInput() {
    if (held_ > 0) {
        ScanLines(held_);
    }
    held_ = 0;
    ended_ = false;
}

}  // namespace orvel

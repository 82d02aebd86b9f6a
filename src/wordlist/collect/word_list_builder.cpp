#include "wordlist/collect/word_list_builder.h"

#include <cstring>

namespace orvel {

std::span<char> WordListBuilder::ReadSpace(std::size_t atLeast) {
    if (!buffer_ || capacity_ < atLeast) {  // a buffer even for no bytes: it is scanned
        buffer_ = std::make_unique_for_overwrite<char[]>(atLeast + PaddedWordScanner::kPadding);
        capacity_ = atLeast;
    }
    return {buffer_.get(), capacity_};
}

void WordListBuilder::Feed(std::string_view bytes) {
    const std::span<char> space = ReadSpace(bytes.size());
    if (!bytes.empty()) {
        std::memcpy(space.data(), bytes.data(), bytes.size());
    }
    Commit(bytes.size());
}

template <class Scan>
void WordListBuilder::CollectInBatches(Scan&& scan) {
    // Words go to the collection in batches; the scanner keeps every view
    // valid until the scan ends. A batch's first words are looked up with
    // nothing fetched ahead of them, so a batch is long: one core on 1 GiB
    // in batches of 256 (and 32 words fetched ahead) took 1.03 - 1.10 times
    // as long as in batches of 4,096 (64 ahead), in three sittings. Its
    // room is made once, not for each line scanned.
    if (!batch_) {
        batch_ = std::make_unique<std::string_view[]>(kBatch);
    }
    std::string_view* const batch = batch_.get();
    std::size_t n = 0;
    scan([&](std::string_view word) {
        batch[n++] = word;
        if (n == kBatch) {
            collection_->CollectBatch(std::span<const std::string_view>(batch, kBatch));
            n = 0;
        }
    });
    collection_->CollectBatch(std::span<const std::string_view>(batch, n));
}

void WordListBuilder::Commit(std::size_t count) {
    if (ended_ || count == 0) {
        return;
    }
    std::string_view text(buffer_.get(), count);
    const void* zero = std::memchr(text.data(), 0, count);
    if (zero != nullptr) {
        text =
            text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
        ended_ = true;  // the rest of this input is not text
    }
    CollectInBatches([&](auto&& sink) { scanner_.Scan(text, sink, !ended_); });
}

void WordListBuilder::ScanLine(std::string_view line) {
    if (line.empty()) {
        return;  // no words
    }
    const std::span<char> space = ReadSpace(line.size());
    if (!line.empty()) {
        std::memcpy(space.data(), line.data(), line.size());
    }
    CollectInBatches(
        [&](auto&& sink) { scanner_.Scan(std::string_view(space.data(), line.size()), sink); });
}

void WordListBuilder::ScanWhole(std::string_view paddedText) {
    CollectInBatches([&](auto&& sink) { scanner_.Scan(paddedText, sink, false); });
}

void WordListBuilder::EndInput() {
    if (!ended_) {
        CollectInBatches([&](auto&& sink) { scanner_.Finish(sink); });
    }
    ended_ = false;
}

}  // namespace orvel

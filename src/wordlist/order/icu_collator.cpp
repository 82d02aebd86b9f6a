#include "wordlist/order/icu_collator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "platform/system_error.h"

namespace orvel {
namespace {

void Check(UErrorCode status) {
    if (U_FAILURE(status)) {
        throw SystemError(static_cast<int>(status), u_errorName(status));
    }
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string IcuLocaleFor(std::string_view posixName) {
    std::string name(posixName);
    // The codeset says how text is stored, not how it sorts.
    const std::size_t at = name.find('@');
    std::string modifier = at == std::string::npos ? "" : name.substr(at);
    std::string base = name.substr(0, std::min(at, name.size()));
    const std::size_t dot = base.find('.');
    if (dot != std::string::npos) {
        base.resize(dot);
    }
    if (base.empty() || base == "C" || base == "POSIX") {
        // ICU maps these to en_US_POSIX, which sorts every capital before every
        // small letter and keeps "A" and "a" apart: the root order is meant.
        return kRootLocale;
    }
    const std::string id = base + modifier;
    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_canonicalize(id.c_str(), canonical, sizeof canonical, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING ||
        length >= static_cast<int32_t>(sizeof canonical)) {
        return kRootLocale;  // not a name ICU can read: the root order, as for C
    }
    return canonical;
}

IcuCollator::IcuCollator(const std::string& icuLocale) {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(icuLocale == kRootLocale ? "" : icuLocale.c_str(), &status);
    Check(status);
    // Case is gone from the lowered words, so the third level can only hold
    // the marks of a tailoring's contractions (Hungarian "ccs" is "cscs"
    // written short): such words are equal here and come in the order of
    // their lowered bytes, as every other tie does.
    ucol_setStrength(collator_, UCOL_SECONDARY);
    // A locale ICU has no data for falls back to the root order
    // (U_USING_DEFAULT_WARNING); report the locale actually used.
    status = U_ZERO_ERROR;
    const char* actual = ucol_getLocaleByType(collator_, ULOC_ACTUAL_LOCALE, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator_);
        Check(status);
    }
    locale_ = (actual == nullptr || *actual == '\0') ? kRootLocale : actual;
    RankLetters();
}

void IcuCollator::RankLetters() {
    // The root order treats a to z as single letters with no contractions
    // among them (its contractions, like "l" with a middle dot, involve
    // characters no word holds); a locale changes that only by tailoring
    // them. So only a locale that tailors none of a to z, alone or in a
    // sequence, orders words by their letters' ranks.
    UErrorCode status = U_ZERO_ERROR;
    USet* tailored = ucol_getTailoredSet(collator_, &status);
    bool simple = U_SUCCESS(status);
    for (int32_t item = 0; simple && item < uset_getItemCount(tailored); ++item) {
        UChar32 start = 0, end = 0;
        UChar text[64];
        UErrorCode itemStatus = U_ZERO_ERROR;
        const int32_t length = uset_getItem(tailored, item, &start, &end, text, 64, &itemStatus);
        if (U_FAILURE(itemStatus)) {
            simple = false;
        } else if (length == 0) {
            simple = !(start <= u'z' && end >= u'a');  // a range of single characters
        } else {
            bool onlyLetters = true;  // a sequence with any other character never meets a word
            for (int32_t i = 0; i < length; ++i) {
                onlyLetters = onlyLetters && text[i] >= u'a' && text[i] <= u'z';
            }
            simple = !onlyLetters;
        }
    }
    uset_close(tailored);
    if (!simple) {
        return;
    }
    // The letters must differ at the first level, each from every other: then
    // the order of words is that of their letters' ranks.
    char letters[26];
    for (int i = 0; i < 26; ++i) {
        letters[i] = static_cast<char>('a' + i);
    }
    UErrorCode copyStatus = U_ZERO_ERROR;
    UCollator* primary = ucol_clone(collator_, &copyStatus);
    if (U_FAILURE(copyStatus)) {
        return;
    }
    ucol_setStrength(primary, UCOL_PRIMARY);
    const auto order = [&](char a, char b) {
        UErrorCode compareStatus = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(primary, &a, 1, &b, 1, &compareStatus);
        return U_SUCCESS(compareStatus) ? r : UCOL_EQUAL;
    };
    std::sort(letters, letters + 26, [&](char a, char b) { return order(a, b) == UCOL_LESS; });
    bool distinct = true;
    for (int i = 0; i + 1 < 26; ++i) {
        distinct = distinct && order(letters[i], letters[i + 1]) == UCOL_LESS;
    }
    ucol_close(primary);
    if (!distinct) {
        return;
    }
    for (int i = 0; i < 26; ++i) {
        const auto small = static_cast<unsigned char>(letters[i]);
        rankOf_[small] = rankOf_[small - 'a' + 'A'] = static_cast<unsigned char>(i + 1);
    }
    letterRanks_ = true;
}

IcuCollator::~IcuCollator() {
    ucol_close(collator_);
}

std::unique_ptr<Collator> IcuCollator::Clone() const {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* copy = ucol_clone(collator_, &status);
    Check(status);
    return std::unique_ptr<Collator>(new IcuCollator(copy, locale_));
}

void IcuCollator::ToUChars(std::string_view lowered, std::u16string& out) const {
    if (IsAscii(lowered)) {
        out.assign(lowered.begin(), lowered.end());
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    out.resize(lowered.size());
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, lowered.data(),
                         static_cast<int32_t>(lowered.size()), 0xFFFD, nullptr, &status);
    Check(status);
    out.resize(static_cast<std::size_t>(length));
}

int IcuCollator::Compare(std::string_view a, std::string_view b) const {
    loweredA_.clear();
    loweredB_.clear();
    AppendLowered(a, loweredA_);
    AppendLowered(b, loweredB_);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        ucol_strcollUTF8(collator_, loweredA_.data(), static_cast<int32_t>(loweredA_.size()),
                         loweredB_.data(), static_cast<int32_t>(loweredB_.size()), &status);
    Check(status);
    if (r != UCOL_EQUAL) {
        return r == UCOL_LESS ? -1 : 1;
    }
    // The locale calls them equal: only the same letters make the same word.
    const int byBytes = loweredA_.compare(loweredB_);
    return (byBytes > 0) - (byBytes < 0);
}

void IcuCollator::AppendSortKey(std::string_view word, std::string& key) const {
    if (letterRanks_) {
        const std::size_t at = key.size();
        key.resize(at + word.size());
        char* const out = key.data() + at;
        unsigned char all = 0xFF;  // stays nonzero while every byte is a letter
        for (std::size_t i = 0; i < word.size(); ++i) {
            const unsigned char rank = rankOf_[static_cast<unsigned char>(word[i])];
            out[i] = static_cast<char>(rank);
            all &= rank != 0 ? 0xFF : 0;
        }
        if (all != 0) {
            return;
        }
        key.resize(at);  // not a word: ICU's key, below
    }
    loweredA_.clear();
    AppendLowered(word, loweredA_);
    ToUChars(loweredA_, chars_);
    const auto* text = reinterpret_cast<const UChar*>(chars_.data());
    const auto textLength = static_cast<int32_t>(chars_.size());
    // Write ICU's key straight after what key holds; a key is rarely more
    // than four bytes a letter.
    const std::size_t at = key.size();
    std::size_t room = 4 * chars_.size() + 16;
    key.resize(at + room);
    int32_t needed =
        ucol_getSortKey(collator_, text, textLength, reinterpret_cast<uint8_t*>(key.data() + at),
                        static_cast<int32_t>(room));
    if (needed > static_cast<int32_t>(room)) {
        room = static_cast<std::size_t>(needed);
        key.resize(at + room);
        needed = ucol_getSortKey(collator_, text, textLength,
                                 reinterpret_cast<uint8_t*>(key.data() + at),
                                 static_cast<int32_t>(room));
    }
    if (needed <= 0) {
        // ucol_getSortKey reports failure only through a zero length.
        key.resize(at);
        throw SystemError(static_cast<int>(U_INTERNAL_PROGRAM_ERROR),
                          u_errorName(U_INTERNAL_PROGRAM_ERROR));
    }
    // ICU's key has no zero byte but its terminator. Keep the terminator as the
    // separator and follow it with the lowered word: keys the locale finds
    // equal are then ordered by their letters, exactly as Compare breaks ties.
    key.resize(at + static_cast<std::size_t>(needed));
    key.append(loweredA_);
}

std::unique_ptr<Collator> MakeCollator(std::string_view localeName, std::string* refused) {
    const std::string id = IcuLocaleFor(localeName);
    try {
        return std::make_unique<IcuCollator>(id);
    } catch (const SystemError& e) {
        if (id == kRootLocale || e.code() == U_MEMORY_ALLOCATION_ERROR) {
            throw;
        }
        if (refused != nullptr) {
            *refused = "the collation locale \"" + std::string(localeName) +
                       "\" cannot be used: the root order is used";
        }
        return std::make_unique<IcuCollator>(kRootLocale);
    }
}

std::unique_ptr<Collator> MakeUserCollator(std::string* refused) {
    return MakeCollator(CollationLocaleFromEnvironment(
                            [](const char* name) -> const char* { return std::getenv(name); }),
                        refused);
}

}  // namespace orvel

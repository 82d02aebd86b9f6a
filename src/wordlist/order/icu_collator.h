// The Collator of the Linux build: ICU's collation for a locale, tertiary
// strength, fed words whose ASCII letters are lowered.
#pragma once

#include <string>
#include <string_view>

#include "wordlist/order/collator.h"

struct UCollator;

namespace orvel {

class IcuCollator final : public Collator {
  public:
    // icuLocale is an ICU locale id ("en_US", "cs_CZ", "root").
    explicit IcuCollator(const std::string& icuLocale);
    ~IcuCollator() override;
    IcuCollator(const IcuCollator&) = delete;
    IcuCollator& operator=(const IcuCollator&) = delete;

    int Compare(std::string_view a, std::string_view b) const override;
    // For a word of ASCII letters under a locale whose letters a to z are
    // single, distinct collation elements with no contractions among them (the
    // root order, English, German and most others), the key is each letter's
    // rank in the locale's alphabet: the same order as ICU's keys, made
    // without them. Other locales (Czech "ch", Danish "aa", Lithuanian "y")
    // get ICU's keys.
    void AppendSortKey(std::string_view word, std::string& key) const override;
    std::string LocaleName() const override { return locale_; }
    std::unique_ptr<Collator> Clone() const override;

  private:
    IcuCollator(UCollator* collator, std::string locale)
        : collator_(collator), locale_(std::move(locale)) {
        RankLetters();
    }
    void RankLetters();
    void ToUChars(std::string_view lowered, std::u16string& out) const;

    UCollator* collator_ = nullptr;
    std::string locale_;
    bool letterRanks_ = false;        // keys are letter ranks (see AppendSortKey)
    unsigned char rankOf_[256] = {};  // 1 to 26 for a letter, by the locale's order; else 0
    // Scratch space reused across calls; a collator serves one thread.
    mutable std::string loweredA_, loweredB_;
    mutable std::u16string chars_;
};

// The ICU locale id for a locale name as the environment gives it:
// "en_US.UTF-8" gives "en_US", "sr_RS@latin" gives ICU's form of it, and
// "", "C", "POSIX" and "C.<codeset>" give "root".
std::string IcuLocaleFor(std::string_view posixName);

}  // namespace orvel

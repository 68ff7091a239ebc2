/*
 * Trims a search field's text and tests whether strings contain it, comparing at the collator's
 * primary strength so that case and accents are ignored. The constructor builds a collator for the
 * current locale and one string search for the query. contains reuses that search for each text,
 * and matches asks contains of each text in turn. When no rule-based collator or no search can be
 * made, contains falls back to a plain byte search.
 */
#include "store/SearchQuery.h"

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/CurrentLocale.h"

namespace spanwell {

namespace {

// A negative code point is not a blank, so trimming stops at it; U8_NEXT and U8_PREV yield one for
// invalid UTF-8.
bool isSearchBlank(UChar32 c) { return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR); }

}  // namespace

std::string_view trimmedSearchText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isSearchBlank(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        // U8_PREV steps back no further than `begin`, so the two scans never cross.
        U8_PREV(bytes, begin, previous, c);
        if (!isSearchBlank(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

SearchQuery::SearchQuery(std::string_view text) : query_(trimmedSearchText(text)) {
    if (query_.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(currentLocale(), status));
    auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || !ruleBased) return;
    // Ownership passes to collator_ only after the cast has succeeded; on any failure both
    // collator_ and search_ stay null.
    collator.release();
    collator_.reset(ruleBased);
    // Primary strength: base letters only, so neither case nor accents count.
    collator_->setStrength(icu::Collator::PRIMARY);
    // The single space is only a placeholder text; contains sets the real text on each call.
    auto search = std::make_unique<icu::StringSearch>(icu::UnicodeString::fromUTF8(query_),
                                                      icu::UnicodeString(u' '), collator_.get(), nullptr, status);
    if (U_SUCCESS(status)) search_ = std::move(search);
}

SearchQuery::~SearchQuery() = default;

bool SearchQuery::contains(std::string_view text) const {
    if (query_.empty()) return true;
    if (text.empty()) return false;
    // Byte for byte, so case and accents count here.
    if (!search_) return text.find(query_) != std::string_view::npos;
    UErrorCode status = U_ZERO_ERROR;
    search_->setText(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return false;
    const int32_t found = search_->first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

bool SearchQuery::matches(std::initializer_list<std::string_view> texts) const {
    if (query_.empty()) return true;
    for (std::string_view text : texts)
        if (contains(text)) return true;
    return false;
}

}  // namespace spanwell

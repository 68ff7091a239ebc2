#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RuleBasedCollator;
class StringSearch;
U_NAMESPACE_END

namespace spanwell {

// `text` without the Unicode space separators and tabs at either end; line
// breaks and invalid UTF-8 are kept.
std::string_view trimmedSearchText(std::string_view text);

// The search field of the list screens: its text trimmed as above, found in
// a row's texts ignoring case and diacritics, under the current locale's
// collation. Make one per filtering pass; main thread.
class SearchQuery {
public:
    explicit SearchQuery(std::string_view text);
    ~SearchQuery();
    SearchQuery(const SearchQuery&) = delete;
    SearchQuery& operator=(const SearchQuery&) = delete;

    // Nothing to search for: every row matches.
    bool isEmpty() const { return query_.empty(); }
    // Whether one of `texts` contains the query (always, when it is empty).
    // A row without texts never matches a query.
    bool matches(std::initializer_list<std::string_view> texts) const;
    bool contains(std::string_view text) const;

private:
    std::string query_;
    std::unique_ptr<icu::RuleBasedCollator> collator_;
    // Null when the collation gives the query no weight at all (a lone line
    // break, say): the query is then looked for byte for byte.
    std::unique_ptr<icu::StringSearch> search_;
};

}  // namespace spanwell

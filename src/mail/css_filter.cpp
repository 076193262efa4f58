/*
 * Rebuilds CSS text from the parts that pass a set of refusals, instead of editing it in place.
 * FilterStylesheet walks the rules with FilterRules, which hands each style block to
 * FilterDeclarations, puts selectors under the scope with ScopeSelector, and calls itself for the
 * inside of an @media block. A rule is written only when its selector passes SafePrelude and at
 * least one declaration is left. What does not pass is dropped without an error, so the result may
 * be empty.
 */
#include "mail/css_filter.h"

#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace qrvl::mail {

namespace {

// Text that makes a declaration unsafe, looked for in its lowercase form:
// what fetches (url(), src(), image(), image-set(), element(), the
// progid: filters that load an image by its src), what runs code, and what
// could hide either.
constexpr std::string_view Forbidden[] = {
    "url(",        "src(",      "image(",  "image-set(", "element(", "progid:", "expression", "behavior", "binding",
    "javascript:", "vbscript:", "@import", "\\",         "/*",       "<",       ">",          "{",        "}",
};

// Changes A to Z only, whatever the locale; the bytes of UTF-8 characters stay as they are.
std::string Lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// The property must already be in lowercase, as capitals are refused here.
bool SafeDeclaration(std::string_view property, std::string_view value) {
    if (property.empty()) return false;
    for (char c : property)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    // Spaces and case are taken out: "URL (x)" is looked at as "url(x)".
    std::string all(property);
    // Property and value are searched as one text, so a name such as "-moz-binding" is caught as
    // well. A match anywhere counts, which also turns down "scroll-behavior".
    all += ':';
    for (char c : Lowercase(value))
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') all += c;
    for (std::string_view bad : Forbidden)
        if (all.find(bad) != std::string::npos) return false;
    // The loop above left line breaks out of its copy, so they are looked for in the value itself:
    // one that runs over two lines is refused.
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
    // A fixed or sticky box leaves the mail's place and can cover the page
    // around it.
    return property != "position" ||
           (all.find("fixed") == std::string::npos && all.find("sticky") == std::string::npos);
}

// The end of a block that starts after its '{' at from: the index of its
// '}' (or the end), quotes and nested blocks skipped.
std::size_t BlockEnd(std::string_view css, std::size_t from) {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = from; i < css.size(); ++i) {
        char c = css[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '{')
            ++depth;
        else if (c == '}') {
            // depth counts nested blocks only, the outer '{' being already passed. In "a{b}c}"
            // from 0, the first '}' closes the inner block and index 5 is returned.
            if (depth == 0) return i;
            --depth;
        }
    }
    return css.size();
}

// Skips spaces, comments and the "<!--" "-->" markers a style sheet may hold.
std::size_t SkipFiller(std::string_view css, std::size_t i) {
    for (;;) {
        // Callers step past a block with end + 1, which is one beyond the text when the block was
        // never closed. This check has to come before substr, which throws for such an index.
        if (i >= css.size()) return css.size();
        while (i < css.size() &&
               (css[i] == ' ' || css[i] == '\t' || css[i] == '\n' || css[i] == '\r' || css[i] == '\f'))
            ++i;
        if (css.substr(i, 2) == "/*") {
            // A comment that is not closed takes the rest of the sheet with it.
            std::size_t end = css.find("*/", i + 2);
            i = end == std::string_view::npos ? css.size() : end + 2;
        } else if (css.substr(i, 4) == "<!--") {
            i += 4;
        } else if (css.substr(i, 3) == "-->") {
            i += 3;
        } else {
            return i;
        }
    }
}

// Serves selectors and media queries alike. Forbidden holds ">", so "a > b" and "(width > 600px)"
// are refused, while "(min-width: 600px)" passes.
bool SafePrelude(std::string_view prelude) {
    if (prelude.empty()) return false;
    std::string lower = Lowercase(prelude);
    for (std::string_view bad : Forbidden)
        if (lower.find(bad) != std::string::npos) return false;
    // A ';' could end the statement early and an '@' could begin another one.
    for (char c : prelude)
        if (c == ';' || c == '@' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

bool StartsWithWord(std::string_view s, std::string_view word) {
    if (s.size() < word.size() || Lowercase(s.substr(0, word.size())) != word) return false;
    if (s.size() == word.size()) return true;
    // The word must end here: "body p" matches, but "bodytext" and "body.x" do not.
    const char c = s[word.size()];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '>';
}

// One selector of a list under the scope: a leading html, :root or body
// stands for the scope itself; a selector that starts with a sibling
// combinator would reach past the scope and is dropped (empty).
std::string ScopeOne(std::string_view selector, std::string_view scope) {
    // Goes round until no root is left at the front: under the scope ".m", "html body p" becomes
    // ".m p", and "body" alone becomes ".m".
    for (bool again = true; again;) {
        again = false;
        for (std::string_view root : {"html", ":root", "body"}) {
            if (!StartsWithWord(selector, root)) continue;
            selector = Trim(selector.substr(root.size()));
            if (!selector.empty() && selector.front() == '>') selector = Trim(selector.substr(1));
            again = true;
        }
    }
    // Tested after the roots are gone, so "body + p" is dropped just like "+ p".
    if (!selector.empty() && (selector.front() == '+' || selector.front() == '~')) return {};
    std::string out(scope);
    if (!selector.empty()) {
        out += ' ';
        out += selector;
    }
    return out;
}

// A selector list with each selector under the scope; empty when none can
// be. The list is split at its top-level commas only.
std::string ScopeSelector(std::string_view list, std::string_view scope) {
    std::string out;
    int nesting = 0;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        // A comma is imagined after the end, so the last selector is handled like the others.
        // Under ".m", ":is(a, b) c, d" becomes ".m :is(a, b) c, .m d", as the comma in the
        // parentheses does not split.
        const char c = i < list.size() ? list[i] : ',';
        if (quote != 0) {
            if (c == quote) quote = 0;
            if (i < list.size()) continue;
        }
        if (c == '"' || c == '\'') quote = c;
        if (c == '(' || c == '[') ++nesting;
        if ((c == ')' || c == ']') && nesting > 0) --nesting;
        if (c != ',' || (nesting > 0 && i < list.size())) continue;
        const std::string scoped = ScopeOne(Trim(list.substr(start, i - start)), scope);
        start = i + 1;
        if (scoped.empty()) continue;
        if (!out.empty()) out += ", ";
        out += scoped;
    }
    return out;
}

void FilterRules(std::string_view css, std::string_view scope, std::string& out, int depth) {
    std::size_t i = 0;
    while ((i = SkipFiller(css, i)) < css.size()) {
        if (css[i] == '@') {
            std::size_t nameEnd = i + 1;
            while (nameEnd < css.size() &&
                   (std::isalnum(static_cast<unsigned char>(css[nameEnd])) || css[nameEnd] == '-'))
                ++nameEnd;
            const std::string name = Lowercase(css.substr(i + 1, nameEnd - i - 1));
            std::size_t brace = css.find_first_of("{;", nameEnd);
            if (brace == std::string_view::npos) return;
            // An at-rule that ends in ';', such as @import, has no block and is left out whole.
            if (css[brace] == ';') {
                i = brace + 1;
                continue;
            }
            std::size_t end = BlockEnd(css, brace + 1);
            std::string_view prelude = Trim(css.substr(nameEnd, brace - nameEnd));
            // Other at-rules with a block are skipped together with their contents. The depth
            // limit bounds the recursion: four levels of @media are followed, and a fifth is
            // dropped.
            if (name == "media" && depth < 4 && SafePrelude(prelude)) {
                // Collected apart, so that an @media block with nothing left inside leaves no
                // empty shell in the output.
                std::string inner;
                FilterRules(css.substr(brace + 1, end - brace - 1), scope, inner, depth + 1);
                if (!inner.empty()) {
                    out += "@media ";
                    out += prelude;
                    out += " {\n";
                    out += inner;
                    out += "}\n";
                }
            }
            i = end + 1;
            continue;
        }
        std::size_t brace = css.find_first_of("{}", i);
        if (brace == std::string_view::npos) return;
        // A '}' without a block is passed over along with the text before it, and reading goes on
        // behind it.
        if (css[brace] == '}') {
            i = brace + 1;
            continue;
        }
        std::size_t end = BlockEnd(css, brace + 1);
        std::string selector(Trim(css.substr(i, brace - i)));
        std::string declarations = FilterDeclarations(css.substr(brace + 1, end - brace - 1));
        // A selector that fails here is not scoped, but fails the check below too and is not
        // written. That second check also covers the scope text, so a scope containing ">" would
        // drop every rule.
        if (SafePrelude(selector) && !scope.empty()) selector = ScopeSelector(selector, scope);
        if (!selector.empty() && SafePrelude(selector) && !declarations.empty()) {
            out += selector;
            out += " { ";
            out += declarations;
            out += " }\n";
        }
        i = end + 1;
    }
}

} // namespace

std::string FilterDeclarations(std::string_view css) {
    std::string out;
    std::size_t start = 0;
    int parens = 0;
    char quote = 0;
    for (std::size_t i = 0; i <= css.size(); ++i) {
        // A ';' is imagined after the end, so a last declaration without one is still handled.
        char c = i < css.size() ? css[i] : ';';
        if (quote != 0) {
            if (c == quote) quote = 0;
            if (i < css.size()) continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '(')
            ++parens;
        else if (c == ')' && parens > 0)
            --parens;
        // A ';' inside quotes or parentheses belongs to the value and does not split it.
        if (c != ';' || (parens > 0 && i < css.size())) continue;
        std::string_view declaration = Trim(css.substr(start, i - start));
        start = i + 1;
        // Only the first colon separates, so the value may contain more of them.
        std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) continue;
        std::string property = Lowercase(Trim(declaration.substr(0, colon)));
        std::string_view value = Trim(declaration.substr(colon + 1));
        // A quote still open at the end of the text drops the declaration, since it would run on
        // into whatever is written after it.
        if (value.empty() || quote != 0 || !SafeDeclaration(property, value)) continue;
        if (!out.empty()) out += "; ";
        out += property;
        out += ": ";
        out += value;
    }
    return out;
}

std::string FilterStylesheet(std::string_view css, std::string_view scope) {
    std::string out;
    FilterRules(css, scope, out, 0);
    // A last pass over the finished text, scope included: with no '<' in it, the result cannot
    // form a closing style tag.
    std::string clean;
    for (char c : out)
        if (c != '<') clean += c;
    return clean;
}

} // namespace qrvl::mail

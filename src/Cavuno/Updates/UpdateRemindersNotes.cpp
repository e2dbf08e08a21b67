/*
 * Turns release notes from HTML into plain lines, and reads a summary or a list of items out of
 * such lines. plainNotes sends text with markup through withoutMarkup, which gives list items a
 * bullet. That bullet is one of the marks afterBullet looks for when summaryLine and whatsNewItems
 * work on the result.
 */
#include "Base/Text.h"
#include "Cavuno/Updates/TextLines.h"
#include "Cavuno/Updates/UpdateReminders.h"

#include <algorithm>

// The rules that turn release notes into plain lines.
namespace Cavuno::UpdateReminders {
namespace {

constexpr std::string_view bullet = "•";

// The ampersand comes last, so that an escaped entity is unescaped only once.
constexpr std::pair<std::string_view, std::string_view> entities[] = {
    {"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&amp;", "&"},
};

constexpr std::string_view blockEnds[] = {"/p", "/h1", "/h2", "/h3", "/h4", "/h5", "/h6", "/li", "/ul", "/ol", "/div"};

// Only the text is lowered, so the prefix must already be in lower case.
bool hasPrefixIgnoringCase(std::string_view text, std::string_view lowercasePrefix) {
    return Base::lowercased(text.substr(0, lowercasePrefix.size())) == lowercasePrefix;
}

bool startsListItem(std::string_view tag) {
    return hasPrefixIgnoringCase(tag, "li");
}

// "br", "BR/" and "br /" match, but "brand" does not. Block ends must agree in length, which keeps
// "/pre" from passing as "/p".
bool endsLine(std::string_view tag) {
    if (hasPrefixIgnoringCase(tag, "br")) {
        tag.remove_suffix(tag.ends_with('/') ? 1 : 0);
        return Base::trimmed(tag.substr(2)).empty();
    }
    return std::any_of(std::begin(blockEnds), std::end(blockEnds), [tag](std::string_view name) {
        return tag.size() == name.size() && hasPrefixIgnoringCase(tag, name);
    });
}

/// Replaces each "<…>" whose inside `matches`.
std::string replacingTags(std::string_view text, bool (*matches)(std::string_view), std::string_view replacement) {
    std::string result;
    while (true) {
        const std::size_t opening = text.find('<');
        const std::size_t closing = text.find('>', opening);
        // A search from npos finds nothing, so this one test covers both a missing "<" and one
        // that is never closed.
        if (closing == std::string_view::npos) {
            return result.append(text);
        }
        const bool isMatch = matches(text.substr(opening + 1, closing - opening - 1));
        result.append(text.substr(0, opening)).append(isMatch ? replacement : "<");
        text.remove_prefix((isMatch ? closing : opening) + 1);
    }
}

// The part must not be empty, or the loop would never advance.
std::string replacing(std::string_view text, std::string_view part, std::string_view replacement) {
    std::string result;
    for (std::size_t found = text.find(part); found != std::string_view::npos; found = text.find(part)) {
        result.append(text.substr(0, found)).append(replacement);
        text.remove_prefix(found + part.size());
    }
    return result.append(text);
}

std::string withoutMarkup(std::string_view html) {
    // The order matters. The third pass drops the tags that are left, so list items and line ends
    // must have become breaks before it. Entities come after the tags, so that an escaped angle
    // bracket stays in the text and is not taken for a tag.
    std::string text = replacingTags(html, startsListItem, "\n• ");
    text = replacingTags(text, endsLine, "\n");
    text = replacingTags(text, [](std::string_view tag) { return !tag.empty(); }, "");
    for (const auto& [entity, character] : entities) {
        text = replacing(text, entity, character);
    }
    return text;
}

/// What follows the bullet of a trimmed line; nothing when it has none.
std::optional<std::string> afterBullet(std::string_view line) {
    // Counted in characters, as the bullet takes three bytes in UTF-8 and the other marks one. "-
    // Faster" gives "Faster", while "-5 degrees" is no list item.
    const std::u32string scalars = Base::scalars(line);
    const bool hasMark = line.starts_with(bullet) || line.starts_with('-') || line.starts_with('*');
    if (!hasMark || scalars.size() < 2 || !Base::isWhitespace(scalars[1])) {
        return std::nullopt;
    }
    return trimmedHorizontally(Base::toUTF8(scalars.substr(1)));
}

} // namespace

std::optional<std::string> plainNotes(const std::optional<std::string>& html) {
    if (!html) {
        return std::nullopt;
    }
    // Text without a "<" is taken as plain, and entities in it stay as written.
    std::vector<std::string> lines = trimmedLines(html->find('<') == std::string::npos ? *html : withoutMarkup(*html));
    std::erase(lines, bullet);
    return lines.empty() ? std::nullopt : std::optional(Base::joined(lines, "\n"));
}

std::optional<std::string> summaryLine(const std::optional<std::string>& notes) {
    const std::vector<std::string> lines = trimmedLines(notes.value_or(""));
    return lines.empty() ? std::nullopt : std::optional(afterBullet(lines.front()).value_or(lines.front()));
}

std::vector<std::string> whatsNewItems(std::string_view notes) {
    const std::vector<std::string> lines = trimmedLines(notes);
    std::vector<std::string> items;
    // Once one line has a bullet, lines without one are dropped: "New:" and "• Faster" give just
    // "Faster".
    for (const std::string& line : lines) {
        if (std::optional<std::string> item = afterBullet(line)) {
            items.push_back(std::move(*item));
        }
    }
    return items.empty() ? lines : items;
}

} // namespace Cavuno::UpdateReminders

#include "WimbraKit/Input/ClipboardSync.h"
#include "WimbraKit/Input/TextChunks.h"
#include "WimbraKit/Input/TextComposition.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

using Chunks = std::vector<std::u16string>;
using Effects = TextComposition::Effects;
using enum TextComposition::Effect::Kind;

TEST(TextChunks, SplitsACharacterOnlyWhenItMustAndAScalarNever) {
    EXPECT_EQ(TextChunks::utf16("abcde", 2), (Chunks{u"ab", u"cd", u"e"}));
    EXPECT_EQ(TextChunks::utf16("a🇩🇪", 4), (Chunks{u"a", u"🇩🇪"}));
    EXPECT_EQ(TextChunks::utf16("a🇩🇪", 3), (Chunks{u"a🇩", u"🇪"}));
    EXPECT_EQ(TextChunks::utf16("😀", 1), Chunks{u"😀"});
    EXPECT_EQ(TextChunks::utf16("", 20), Chunks{});
}

TEST(TextComposition, LatchedTextIsTypedExactlyOnce) {
    TextComposition composition;
    EXPECT_EQ(composition.setMarked("k", {1, 1}, false), Effects{});
    EXPECT_EQ(composition.setMarked("ka", {2, 2}, true), (Effects{{commit, "k"}, {type, "a"}}));
    EXPECT_EQ(composition.setMarked("kan", {3, 3}, true), (Effects{{type, "n"}}));
    EXPECT_EQ(composition.setMarked("かん", {2, 2}, true), (Effects{{type, "かん"}}));
    EXPECT_EQ(composition.insert("かんじ"), (Effects{{type, "じ"}}));
    EXPECT_EQ(composition, TextComposition{});

    std::ignore = composition.setMarked("e", {}, true);
    EXPECT_EQ(composition.insert("e\u0301"), (Effects{{type, "e\u0301"}})) << "another character, not a longer text";
}

TEST(TextComposition, DeletesOnTheHostOnlyWhatIsThere) {
    TextComposition composition;
    std::ignore = composition.setMarked("a", {}, true);
    std::ignore = composition.setMarked("a👩‍👧", {-5, 99}, false);
    EXPECT_EQ(composition.selection(), (TextComposition::Range{0, 6}));

    EXPECT_EQ(composition.deleteBackward(), Effects{});
    EXPECT_EQ(composition.deleteBackward(), Effects{{deleteBackward}});
    EXPECT_EQ(composition, TextComposition{});
    EXPECT_EQ(composition.deleteBackward(), Effects{{deleteBackward}});
}

TEST(TextComposition, ReplacingHalfASurrogatePairIsRepairedAndCommittedOnce) {
    TextComposition composition;
    std::ignore = composition.setMarked("😀b", {}, true);
    EXPECT_EQ(composition.replace({1, 99}, "x"), Effects{});
    EXPECT_EQ(composition.selection(), (TextComposition::Range{2, 2}));

    EXPECT_EQ(composition.unmark(), (Effects{{commit, "\uFFFDx"}}));
    EXPECT_EQ(composition.unmark(), Effects{});
    EXPECT_EQ(composition.replace({0, 1}, "y"), (Effects{{type, "y"}}));
}

TEST(ClipboardPolicy, EveryGateMustBeOpen) {
    EXPECT_TRUE((ClipboardPolicy{true, 18, true, true}.movesText()));
    for (const ClipboardPolicy closed : {ClipboardPolicy{false, 18, true, true},
                                         {true, 17, true, true},
                                         {true, 18, false, true},
                                         {true, 18, true, false}}) {
        EXPECT_FALSE(closed.movesText());
    }
}

TEST(ClipboardSyncDevice, OffersOnlyWhatIsNewerThanTheHosts) {
    ClipboardSync::Device device;
    std::int64_t count = 7;
    const auto offer = [&](bool isShareable = true, int changesDuringRead = 0) {
        return device.textForPaste([&] { return count; }, [&] { return isShareable; },
                                   [&] {
                                       count += changesDuringRead;
                                       return "text";
                                   });
    };
    EXPECT_EQ(offer(), "text");
    device.macIsNewer(count);
    EXPECT_EQ(offer(), std::nullopt);

    device.pause(count++); // The user copies something during the pause.
    device.macIsNewer(count);
    EXPECT_EQ(offer(), "text");
    EXPECT_EQ(offer(false), std::nullopt);
    EXPECT_EQ(offer(true, 1), std::nullopt);
    device.macIsNewer(count);
    EXPECT_EQ(offer(), std::nullopt);
}

} // namespace
} // namespace WimbraKit

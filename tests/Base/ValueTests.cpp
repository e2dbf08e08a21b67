/*
 * Checks helpers for values against fixed inputs with known results: byte encodings, wiping,
 * UUIDs, text, dates, log lines, the processor count and the table of strings. The tests share no
 * state and do not depend on their order. Where a helper refuses input, a loop runs through
 * spellings that a lenient reader would let pass.
 */
#include "Base/Clock.h"
#include "Base/Crypto.h"
#include "Base/Numbers.h"
#include "Base/Processors.h"
#include "Base/Strings.h"
#include "Base/Text.h"
#include "Base/UUID.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <set>
#include <thread>

namespace Base {
namespace {

using namespace std::string_view_literals;

TEST(Bytes, EncodingsMatchKnownValuesAndRefuseOtherSpellings) {
    EXPECT_EQ(toHex(sha256(asBytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(toHex(hmacSHA256(asBytes("Jefe"), asBytes("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(fromHex("00aB"), (Bytes{0, 0xab}));
    // Number parsers in common use take a sign or a leading blank, so these are tried next to an
    // odd length and a letter that is no digit.
    for (const auto text : {"0", "0g", "+1", "-1", " 1"}) {
        EXPECT_FALSE(fromHex(text)) << text;
    }
    // The bits 111110 111111 1111, filled up with two zeros, are 62, 63 and 60, which is "+/8" and
    // one padding sign. The url alphabet writes 62 and 63 as "-" and "_", here without padding.
    const Bytes bytes{0xfb, 0xff};
    EXPECT_EQ(toBase64(bytes), "+/8=");
    EXPECT_EQ(fromBase64("+/8="), bytes);
    EXPECT_EQ(fromBase64("-_8", Base64::url), bytes);
    EXPECT_EQ(fromBase64(""), Bytes{});
    // "+/9=" differs from the right text in the filler bits alone. Taking it would give the same
    // two bytes a second spelling.
    for (const auto text : {"+/8", "+/9=", " +/8=", "====", "-_8="}) {
        EXPECT_FALSE(fromBase64(text)) << text;
    }
}

// A short text lives in the string itself, and moving it out leaves its characters there; a text made shorter leaves
// the rest of it in the spare capacity.
TEST(Crypto, AWipeLeavesNoCharacterOfTheSecretAnywhereInTheString) {
    std::string movedFrom = "hunter2";
    const std::string taken = std::move(movedFrom);
    std::string shortened = "a passphrase that is kept on the heap";
    shortened.resize(4);
    std::string whole = taken;
    for (std::string* secret : {&movedFrom, &shortened, &whole}) {
        wipe(*secret);
        // Looks at the capacity and not the size: an emptied string has size zero, and a check up
        // to there would pass whatever was left behind.
        EXPECT_EQ(std::string_view(secret->data(), secret->capacity()).find_first_not_of('\0'), std::string_view::npos)
            << std::string_view(secret->data(), secret->capacity());
    }
}

TEST(UUID, ReadsEitherCaseAndWritesUpperCase) {
    EXPECT_EQ(UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The last one has the right length of 36, but its first hyphen comes one place late, so
    // counting characters and hyphens is not enough.
    for (const auto text : {"", "e621e1f8c36c495a93fc0c247a3e6e5f", "e621e1f8-c36c-495a-93fc-0c247a3e6e--",
                            "e621e1f8c-36c-495a-93fc-0c247a3e6e5f"}) {
        EXPECT_FALSE(UUID::parse(text)) << text;
    }
    EXPECT_NE(UUID::random(), UUID::random());
}

TEST(Text, OnlyWellFormedUTF8IsValid) {
    // Split in two because the "a" would otherwise be read as a further hex digit of \xBF. The sv
    // suffix keeps the zero byte, at which a plain C string would end.
    EXPECT_TRUE(isValidUTF8("\xEF\xBB\xBF"
                            "a\0é😀"sv));
    // An overlong zero, the surrogate U+D800, U+110000 just past the last code point, a sequence
    // cut short and a continuation byte on its own.
    for (const auto text : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
        EXPECT_FALSE(isValidUTF8(text));
    }
}

TEST(Text, CharactersAreNeverCutInTheMiddle) {
    // Four characters: a letter with a combining accent, a family held together by zero-width
    // joiners, a flag made of two regional indicators, and CR LF, which counts as one.
    const std::string_view text = "e\u0301👨‍👩‍👧🇩🇪\r\n";
    EXPECT_EQ(characters(text).size(), 4U);
    EXPECT_EQ(firstCharacters(text, 2), "e\u0301👨‍👩‍👧");
    EXPECT_EQ(firstCharacters(text, 9), text);
    EXPECT_EQ(trimmed("\u00a0\n a b\u2028"), "a b");
}

TEST(Text, NamesSortNaturallyInTheCLocale) {
    // Byte by byte both would come out the other way round: "p" is above "P", and the first byte
    // of "é" is above "Z".
    EXPECT_TRUE(compareNaturally("pc 2", "PC 10") < 0);
    EXPECT_TRUE(compareNaturally("émile", "Zoe") < 0);
}

TEST(Clock, DatesKeepTheirStoredFormAndSurviveHostileOnes) {
    // One day and a quarter of a second. A quarter is exact in binary, so the way back can be
    // compared for equality.
    const Date date = dateFromSecondsSince2001(86'400.25);
    EXPECT_EQ(iso8601(date), "2001-01-02T00:00:00.250Z");
    EXPECT_EQ(secondsSince2001(date), 86'400.25);
    // Far beyond a 64-bit count, as is 1e19 below. Such values must stop at the limit and not wrap
    // round to an early date or a negative number.
    EXPECT_GT(dateFromSecondsSince2001(1e300), date);
    EXPECT_EQ(toDuration(Seconds(NAN)), 0s);
    EXPECT_EQ(rounded(-2.5), -3);
    EXPECT_EQ(truncated<std::int64_t>(1e19), INT64_MAX);
}

TEST(Log, MasksPrivateValuesAndKeepsAPeersWordsOnOneLine) {
    const Testing::CapturedLog log;
    Logger{hostSubsystem, "test"}.info("{} says {}", Private{"Ada"}, "hi\nforged");
    EXPECT_EQ(log.text(), "<private> says hi\\u{a}forged\n");
}

TEST(Processors, OnlyThoseThatTheAffinityMaskLeavesCount) {
    // On a thread of its own, so that the test's own mask stays as it was.
    std::thread([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        // A process id of 0 means the calling thread, so the mask ends with this thread.
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        EXPECT_EQ(usableProcessors(), 1);
    }).join();
}

TEST(Strings, CountsOfOneAreSingular) {
    EXPECT_EQ(localizedCount("{} minutes", 1), "1 minute");
    EXPECT_EQ(localizedCount("{} minutes", 2), "2 minutes");
}

TEST(Strings, NoRowIsHiddenByAnotherOrAsksForMoreValuesThanItsKey) {
    // Splitting at "{" gives one part more than there are braces, on both sides of the comparison,
    // so the extra one cancels out. A text with more placeholders than its key would ask for
    // values that the key does not promise.
    const auto placeholders = [](std::string_view text) { return split(text, '{').size(); };
    std::set<std::string_view> keys;
    for (const StringEntry& entry : englishStrings()) {
        EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
        EXPECT_LE(placeholders(entry.text), placeholders(entry.key)) << entry.key;
        EXPECT_LE(placeholders(entry.singular), placeholders(entry.key)) << entry.key;
    }
}

} // namespace
} // namespace Base

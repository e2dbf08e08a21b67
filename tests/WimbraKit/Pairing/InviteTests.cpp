/*
 * Follows an invitation from the one-time token in the registry to the link that carries it. The
 * registry holds one offer at a time, and it ends by use, expiry, cancellation, replacement or too
 * many wrong guesses. Redeeming takes the time as an argument, so expiry is tested without
 * waiting. The link tests write an invite, read it back, and then vary the text to fix which
 * spellings are accepted and which are refused.
 */
#include "Base/Text.h"
#include "WimbraKit/Pairing/PairingInvite.h"
#include "WimbraKit/Pairing/PairingRegistry.h"

#include <gtest/gtest.h>

#include <numeric>

namespace WimbraKit {
namespace {

using enum PairingOutcome;

const Base::Date start = Base::dateFromSecondsSince2001(800'000'000);

TEST(PairingRegistry, ATokenIsSixteenRandomBytes) {
    // Replaces the random source with the bytes 0 to 15, which makes the hex form predictable.
    const auto counting = [](std::span<std::uint8_t> bytes) { std::iota(bytes.begin(), bytes.end(), 0); };
    EXPECT_EQ(PairingOffer(start, counting).token, "000102030405060708090a0b0c0d0e0f");
    EXPECT_NE(PairingOffer(start).token, PairingOffer(start).token);
}

TEST(PairingRegistry, ATokenWorksOnceAndFor180Seconds) {
    PairingRegistry registry;
    const std::string replaced = registry.issue(start).token;
    const std::string token = registry.issue(start).token;

    // Issuing a second token ends the first. None of the refusals that follow uses up the current
    // one, not even the right token with an empty peer name.
    EXPECT_EQ(registry.redeem(replaced, "peer", start), rejected);
    EXPECT_EQ(registry.redeem(token, "", start), rejected);
    // The end is exclusive: at 180 s the token is refused, one nanosecond earlier it is accepted.
    // The early refusal leaves the offer in place, which is why the later call with an earlier
    // time can succeed.
    EXPECT_EQ(registry.redeem(token, "peer", start + 180s), rejected);
    EXPECT_FALSE(registry.offer(start + 180s));
    EXPECT_EQ(registry.redeem(token, "peer", start + 180s - 1ns), accepted);
    EXPECT_EQ(registry.redeem(token, "peer", start), rejected);

    const std::string cancelled = registry.issue(start).token;
    registry.cancel();
    EXPECT_EQ(registry.redeem(cancelled, "peer", start), rejected);
}

TEST(PairingRegistry, ForgivesBlanksAndCapitalsButNoLineBreak) {
    PairingRegistry registry;
    const std::string token = registry.issue(start).token;
    EXPECT_EQ(registry.redeem(token + "\n", "peer", start), rejected);
    // Tabs, spaces and the no-break space around the token are removed, and capitals are lowered
    // before comparing.
    EXPECT_EQ(registry.redeem("\t " + Base::uppercased(token) + "\u00A0", "peer", start), accepted);
}

TEST(PairingRegistry, AGuesserIsShutOutWithoutSpoilingTheOfferForOthers) {
    PairingRegistry registry;
    const std::string token = registry.issue(start).token;
    for (int guess = 0; guess < 20; ++guess) {
        // A peer has three wrong guesses. The 17 after them are turned away without counting
        // towards the ten that revoke the offer, so the friend can still use the token.
        EXPECT_EQ(registry.redeem("wrong", "guesser", start), guess < 3 ? rejected : rateLimited);
    }
    // Once shut out, the guesser is refused even with the right token, and that attempt does not
    // use it up.
    EXPECT_EQ(registry.redeem(token, "guesser", start), rateLimited);
    EXPECT_EQ(registry.redeem(token, "friend", start), accepted);
}

TEST(PairingRegistry, TheTenthWrongGuessRevokesTheOfferUntilANewOneIsIssued) {
    PairingRegistry registry;
    const std::string token = registry.issue(start).token;
    // With three guesses a peer, it takes a fourth peer to reach ten: 3 + 3 + 3 + 1.
    for (const char* peer : {"a", "a", "a", "b", "b", "b", "c", "c", "c", "d"}) {
        EXPECT_FALSE(registry.revokedAfterFailures());
        EXPECT_EQ(registry.redeem("wrong", peer, start), rejected);
    }
    EXPECT_TRUE(registry.revokedAfterFailures());
    EXPECT_EQ(registry.redeem(token, "friend", start), rejected);

    const std::string fresh = registry.issue(start).token;
    EXPECT_FALSE(registry.revokedAfterFailures());
    // Peer a had used up its three guesses, so being accepted here shows that a new offer also
    // clears the counts per peer.
    EXPECT_EQ(registry.redeem(fresh, "a", start), accepted);
}

const std::string id = "0A1B2C3D-0000-4000-8000-00000000ABCD";
const std::string token(32, 'f');

PairingInvite inviteNamed(std::string name) {
    // The ticket contains +, / and = on purpose, because these have a meaning of their own in
    // links and must be escaped.
    return {"tick+et/=", *Base::UUID::parse(id), std::move(name), token};
}

TEST(PairingInvite, WritesTheSharedLayout) {
    EXPECT_EQ(inviteNamed("A & B").url(),
              "glissark://pair?ticket=tick%2Bet%2F%3D&id=" + id + "&name=A%20%26%20B&token=" + token);
}

TEST(PairingInvite, AnyNameReadsBackUnchanged) {
    // Some names look like link syntax. %41 must come back as those three characters and not as A,
    // and &token=x must not turn into a second token.
    for (const char* name :
         {"", "Ann’s PC", "R&D=1", "a+b c", "100%", "%41", "#1?", "👩‍👩‍👧 Zoë", "&token=x"}) {
        EXPECT_EQ(PairingInvite::parse(inviteNamed(name).url()), inviteNamed(name));
    }
}

TEST(PairingInvite, ReadsLinksAsOtherWritersSpellThem) {
    // The order of the fields is free, an unknown field is ignored, and + stands for itself rather
    // than for a space. Scheme and host ignore case, a slash or fragment may follow, and of two
    // names the first counts.
    const std::string query = "?token=" + token + "&extra&name=a+b&id=" + Base::lowercased(id) + "&ticket=tick+et/=";
    for (const std::string& link : {"CAVUNO://Pair" + query, "glissark://pair/" + query + "&name=second#fragment"}) {
        EXPECT_EQ(PairingInvite::parse(link), inviteNamed("a+b")) << link;
    }
}

TEST(PairingInvite, RefusesWhatIsNoCompleteLink) {
    const std::string good = "ticket=t&id=" + id + "&name=n&token=" + token;
    ASSERT_TRUE(PairingInvite::parse("glissark://pair?" + good));

    for (const char* start : {"https://pair?", "glissark://other?", "glissark:pair?", "glissark://pair#?", "pair?"}) {
        EXPECT_FALSE(PairingInvite::parse(start + good)) << start;
    }
    const std::string spoilers[] = {"ticket=",         "ticket",   "id=7",    "token=" + token.substr(1),
                                    "token=f" + token, "name=%FF", "name=%4", "name=a%zz",
                                    "name=%"};
    // The spoiler goes in front because the first of two equal fields is the one read. Behind the
    // good fields it would be ignored. Tokens of 31 and 33 characters fail, as do broken escapes
    // and %FF, which is not valid UTF-8.
    for (const std::string& first : spoilers) {
        EXPECT_FALSE(PairingInvite::parse("glissark://pair?" + first + "&" + good)) << first;
    }
    // A missing name is refused, whereas an empty one is accepted.
    EXPECT_FALSE(PairingInvite::parse("glissark://pair?ticket=t&id=" + id + "&token=" + token));
}

} // namespace
} // namespace WimbraKit

/*
 * Checks the web authentication statements and signatures against the openssl command. Each
 * signature test makes a fresh key, lets the command sign a statement spelled out by hand, and
 * compares that with what the functions under test do. Ed25519 is deterministic, so host
 * signatures can be compared byte for byte. ECDSA signatures differ from run to run, so for
 * browsers the command signs and our code verifies, once the DER form has been turned into raw r
 * and s.
 */
#include "WimbraKit/Pairing/WebAuth.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace WimbraKit::WebAuth {
namespace {

using Base::Bytes;

/// A key pair that the openssl command makes and uses, as an implementation independent of ours.
class CommandKey {
public:
    explicit CommandKey(std::vector<std::string> options) {
        // Members are initialised before this body runs, so path_ is already set. The command goes
        // in front of the caller's options, as in "openssl genpkey -out key.pem -algorithm
        // ed25519".
        options.insert(options.begin(), {"openssl", "genpkey", "-out", path_});
        Testing::run({options});
    }

    /// The raw key, which is the end of its DER form.
    [[nodiscard]] Bytes publicKey() const { return tail(65, {"openssl", "pkey", "-pubout", "-outform", "DER"}); }
    [[nodiscard]] Bytes seed() const { return tail(32, {"openssl", "pkey", "-outform", "DER"}); }

    // -rawin passes the statement itself and not a digest of it. Each call overwrites the same
    // statement file.
    [[nodiscard]] Bytes sign(std::string_view statement) const {
        Testing::writeText(folder_ / "statement", statement);
        return Base::toBytes(
            Testing::run({{"openssl", "pkeyutl", "-sign", "-rawin", "-inkey", path_, "-in", folder_ / "statement"}}));
    }

private:
    // Output shorter than size makes the unsigned subtraction wrap, and substr then throws
    // std::out_of_range.
    [[nodiscard]] Bytes tail(std::size_t size, std::vector<std::string> arguments) const {
        arguments.insert(arguments.end(), {"-in", path_});
        const std::string der = Testing::run({arguments});
        return Base::toBytes(der.substr(der.size() - size));
    }

    Testing::TemporaryFolder folder_;
    // Built from folder_, which must therefore be declared first.
    std::string path_ = folder_ / "key.pem";
};

/// r and s, 32 bytes each, from a DER sequence of two integers.
Bytes rawSignature(Base::ByteView der) {
    Bytes raw(64);
    // Skips the tag and length of the sequence. One length byte is enough, as two integers of at
    // most 33 bytes stay below 128.
    der = der.subspan(2);
    for (const std::size_t end : {32, 64}) {
        const Base::ByteView integer = der.subspan(2, der[1]);
        // A DER integer has an extra zero byte in front when its top bit is set, and drops
        // needless leading zeros. Of 33 bytes the last 32 are kept; 31 bytes are aligned to the
        // right, which leaves a zero in front.
        const Base::ByteView digits = integer.last(std::min<std::size_t>(integer.size(), 32));
        std::ranges::copy_backward(digits, raw.begin() + end);
        der = der.subspan(2 + integer.size());
    }
    return raw;
}

TEST(WebAuth, TagLinesHaveTheirLengthsAndEmptyFieldsTheirLines) {
    // The tag has 20 characters and its newline is the 21st. The last field gets no newline of its
    // own.
    EXPECT_EQ(hostStatement("").size(), 21u);
    EXPECT_EQ(Base::asText(browserStatement("", " ", "")).substr(20), "\n\n \n");
    EXPECT_EQ(Base::asText(offerStatement("", "", 0)).substr(21), "\n\n0\n");
}

TEST(WebAuth, TheHostSignsAsTheOpenSSLCommandDoes) {
    const CommandKey key({"-algorithm", "ed25519"});
    SigningKey seed;
    std::ranges::copy(key.seed(), seed.begin());
    EXPECT_EQ(signHost("AB:CD", seed), key.sign("Cavuno host proof v1\nAB:CD"));
}

class BrowserSignatures : public testing::Test {
protected:
    const CommandKey key{{"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}};
    // The order of these members matters, as each initialiser uses the ones above it.
    const Bytes publicKey = key.publicKey();
    const Bytes der = key.sign("Cavuno browser id v1\nhost\n-7\nbrowser");
    const Bytes signature = rawSignature(der);

    static bool verifies(Base::ByteView publicKey, Base::ByteView signature) {
        return verifyBrowser(publicKey, signature, "host", "-7", "browser");
    }
};

TEST_F(BrowserSignatures, VerifyOnlyForTheStatementThatWasSigned) {
    EXPECT_TRUE(verifies(publicKey, signature));
    EXPECT_FALSE(verifyBrowser(publicKey, signature, "Host", "-7", "browser"));
    EXPECT_FALSE(verifyBrowser(publicKey, signature, "host", "-8", "browser"));
    EXPECT_FALSE(verifyBrowser(publicKey, signature, "host", "-7", "browser\n"));
    EXPECT_FALSE(verifyOffer(publicKey, signature, "host", "browser", -7)) << "the same lines under another tag";

    const Bytes offer = rawSignature(key.sign("Cavuno offer proof v1\nhost\n-7\nbrowser"));
    EXPECT_TRUE(verifyOffer(publicKey, offer, "host", "browser", -7));
    EXPECT_FALSE(verifyOffer(publicKey, offer, "host", "browser", 7));
}

TEST_F(BrowserSignatures, MalformedKeysAndSignaturesAreRefused) {
    Bytes hybrid = publicKey;
    // The last byte of the key ends y, so its parity is that of y. Both this form and the
    // compressed one name the genuine point, and must be refused for their form alone.
    hybrid[0] = 6 + publicKey.back() % 2;
    Bytes compressed = Base::toBytes(std::span(publicKey).first(33));
    compressed[0] = 2 + publicKey.back() % 2;
    // The right length and prefix, but the point (0, 0) does not lie on the curve.
    Bytes origin(65);
    origin[0] = 4;
    for (const Bytes& bad :
         {Bytes(), Bytes{0}, Base::toBytes(std::span(publicKey).last(64)), hybrid, compressed, origin}) {
        EXPECT_FALSE(verifies(bad, signature)) << Base::toHex(bad);
    }

    Bytes longer = signature;
    longer.push_back(0);
    // In turn: nothing, the DER form, one byte too many, r and s of zero, and r and s above the
    // order of the group.
    for (const Bytes& bad : {Bytes(), der, longer, Bytes(64), Bytes(64, 0xFF)}) {
        EXPECT_FALSE(verifies(publicKey, bad)) << Base::toHex(bad);
    }

    const auto flipped = [](Bytes bytes, std::size_t index) {
        bytes[index] ^= 1;
        return bytes;
    };
    // The offset of one skips the prefix of the key, so 64 rounds reach each byte of both
    // coordinates and of r and s.
    for (std::size_t index = 0; index < signature.size(); ++index) {
        EXPECT_FALSE(verifies(flipped(publicKey, index + 1), signature)) << index;
        EXPECT_FALSE(verifies(publicKey, flipped(signature, index))) << index;
    }
}

} // namespace
} // namespace WimbraKit::WebAuth

/*
 * Turns the feed's JSON into releases, checks their Ed25519 signatures and picks the newest one
 * above the running program. `readReleases` parses every entry before `newestUpdate` compares any,
 * so one malformed entry rejects the whole feed. Signatures are then checked just for the releases
 * that are newer than the running one. Each failure is thrown, and no partial result is given.
 */
#include "Cavuno/Updates/UpdateFeed.h"

#include "Base/Crypto.h"
#include "Base/Function.h"
#include "Base/Json.h"
#include "Base/Strings.h"
#include "Cavuno/Updates/UpdateReminders.h"
#include "Platform/Application.h"
#include "Platform/HTTPClient.h"

#include <openssl/evp.h>

namespace Cavuno {
namespace {

constexpr std::size_t publicKeyLength = 32;
constexpr std::size_t maxNotesLength = 16 * 1024;

struct Release {
    UpdateItem item;
    Base::Bytes signature;
};

[[noreturn]] void throwMalformed() {
    throw std::runtime_error(Base::localized("The update feed is not valid"));
}

/// Only what a version may hold, so that no field can pass for two in the signed text.
std::string versionField(const Base::Json& value) {
    // The line break that separates the fields in `signedText` is not among these.
    constexpr std::string_view allowed = "0123456789.+-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto text = value.get<std::string>();
    if (text.empty() || text.find_first_not_of(allowed) != std::string::npos) {
        throwMalformed();
    }
    return text;
}

/// A link of any other scheme could open a local file or start a program.
std::optional<std::string> webLink(const Base::Json& entry, const char* key) {
    // A link with another scheme is left out, and the release still counts.
    std::optional<std::string> link = Base::getOptional<std::string>(entry, key);
    return link && Platform::isWebURL(*link) ? link : std::nullopt;
}

Release readRelease(const Base::Json& entry) {
    // Reading the number as a size would quietly convert a negative or fractional one, so its kind
    // is checked first.
    if (!entry.at("size").is_number_unsigned()) {
        throwMalformed();
    }
    UpdateItem item{
        .version = versionField(entry.at("version")),
        .build = versionField(entry.at("build")),
        .critical = Base::getOptional<bool>(entry, "critical").value_or(false),
        .size = entry.at("size").get<std::size_t>(),
        .sha256 = Base::fromHex(entry.at("sha256").get<std::string>()).value_or(Base::Bytes()),
        .url = entry.at("url").get<std::string>(),
        .description = Base::getOptional<std::string>(entry, "notes"),
        .releaseNotesURL = webLink(entry, "releaseNotesURL"),
        .fullReleaseNotesURL = webLink(entry, "fullReleaseNotesURL"),
    };
    // A digest that is not valid hex was read as empty bytes and fails here by its length. The
    // limit on the notes counts bytes, not characters.
    if (item.sha256.size() != sizeof(Base::SHA256Digest) || item.description.value_or("").size() > maxNotesLength) {
        throwMalformed();
    }
    // A signature that cannot be decoded becomes empty bytes, which `isSigned` refuses. It does
    // not make the feed malformed.
    return {std::move(item), Base::fromBase64(entry.at("signature").get<std::string>()).value_or(Base::Bytes())};
}

std::vector<Release> readReleases(Base::ByteView feed) {
    // A missing field or a wrong type throws a JSON exception, which becomes the one message for a
    // malformed feed. What `throwMalformed` throws from within is of another type and passes
    // through.
    try {
        const Base::Json document = Base::parseJson(feed);
        std::vector<Release> releases;
        // By reference: copying deeply nested JSON would exhaust the stack.
        for (const Base::Json& entry : document.at("releases").get_ref<const Base::Json::array_t&>()) {
            releases.push_back(readRelease(entry));
        }
        return releases;
    } catch (const Base::Json::exception&) {
        throwMalformed();
    }
}

/// scripts/sign-release signs the same text.
std::string signedText(const UpdateItem& item) {
    // One field a line, in a fixed order. Version 2.1, build 45, critical, 1000 bytes gives the
    // lines "cavuno-release-1", "2.1", "45", "critical", "1000" and the digest in hex. Any change
    // to this text makes existing signatures fail.
    return fmt::format("cavuno-release-1\n{}\n{}\n{}\n{}\n{}\n", item.version, item.build,
                       item.critical ? "critical" : "ordinary", item.size, Base::toHex(item.sha256));
}

bool isSigned(const Release& release, Base::ByteView publicKey) {
    const std::string text = signedText(release.item);
    const Base::CHandle<EVP_PKEY, EVP_PKEY_free> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    const Base::CHandle<EVP_MD_CTX, EVP_MD_CTX_free> verifier(EVP_MD_CTX_new());
    // No digest is named, since Ed25519 does its own hashing. OpenSSL reports errors with 0 or a
    // negative number, so only exactly 1 counts as success.
    return key && verifier && EVP_DigestVerifyInit(verifier.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(verifier.get(), release.signature.data(), release.signature.size(),
                            Base::asBytes(text).data(), text.size()) == 1;
}

bool isNewer(const UpdateItem& item, std::string_view version, std::string_view build) {
    // The build decides only between equal versions: 2.1 build 50 is newer than 2.1 build 45, but
    // 2.0 build 99 is not. Equal releases are not newer, so the running one is passed over.
    const int order = UpdateReminders::compareVersions(item.version, version);
    return order != 0 ? order > 0 : UpdateReminders::compareVersions(item.build, build) > 0;
}

} // namespace

UpdateFeed::UpdateFeed(std::string_view publicKey) : publicKey_(Base::fromBase64(publicKey).value_or(Base::Bytes())) {
    // Also catches text that is not Base64, which was read as empty bytes.
    if (publicKey_.size() != publicKeyLength) {
        throw std::runtime_error("the public key is not 32 bytes in Base64");
    }
}

std::optional<UpdateItem> UpdateFeed::newestUpdate(Base::ByteView feed, const Platform::Application& running) const {
    std::optional<UpdateItem> newest;
    bool isCritical = false;
    for (const Release& release : readReleases(feed)) {
        if (!isNewer(release.item, running.version, running.build)) {
            continue;
        }
        // One newer release without a valid signature fails the whole check, even if another would
        // have been chosen. This comes before its `critical` flag is used.
        if (!isSigned(release, publicKey_)) {
            throw std::runtime_error(Base::localized("The update does not carry the publisher’s signature"));
        }
        isCritical = isCritical || release.item.critical;
        if (!newest || isNewer(release.item, newest->version, newest->build)) {
            newest = release.item;
        }
    }
    if (newest) {
        // From 2.0, with 2.1 critical and 2.2 ordinary, 2.2 is given as critical. The flag may
        // then differ from the signed one, so `signedText` must not be applied to this item.
        newest->critical = isCritical;
    }
    return newest;
}

} // namespace Cavuno

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Testing {

/// A secret that a test must be able to look for without holding it: it is kept with every byte one higher, so that
/// no copy of it is in this process but those that the code under test makes.
class DisguisedSecret {
public:
    /// `disguised` is the secret with every byte one higher.
    explicit DisguisedSecret(std::string_view disguised, std::size_t unit = 1) : disguised_(disguised), unit_(unit) {}

    /// The secret in a fresh string of its own, to be handed over and wiped.
    [[nodiscard]] std::string reveal() const;
    [[nodiscard]] bool matches(std::string_view text) const;
    /// An argument for printf(1) that prints the secret, in octal escapes only.
    [[nodiscard]] std::string printfFormat() const;
    /// The secret in UTF-32, as a string of code points holds it, disguised in the same way. Latin-1 only.
    [[nodiscard]] DisguisedSecret asUTF32() const;

    [[nodiscard]] const std::string& disguised() const { return disguised_; }
    /// The bytes of a character: a piece of the secret starts only at a character.
    [[nodiscard]] std::size_t unit() const { return unit_; }

private:
    std::string disguised_;
    std::size_t unit_;
};

/// Where in this process's readable memory a piece of `secret` of `length` bytes lies, as the mapping's line in
/// /proc/self/maps and the offset into it. All of it for a length of 0. Looking allocates nothing until it is done, so
/// that it finds what was left in memory that was given back.
[[nodiscard]] std::vector<std::string> placesHolding(const DisguisedSecret& secret, std::size_t length = 0);

} // namespace Testing

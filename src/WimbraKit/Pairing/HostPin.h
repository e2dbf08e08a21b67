#pragma once

#include "Base/UUID.h"

#include <span>
#include <stdexcept>

namespace WimbraKit {

struct PairedHost;

/// The two identities that a viewer learns of a host at pairing, and demands of it ever after.
struct HostPin {
    /// A failed check. `what()` is the text for the user.
    class Violation : public std::runtime_error {
    public:
        enum class Kind { otherNode, otherHostID, storedWithAnotherNode };
        using enum Kind;

        explicit Violation(Kind kind);

        [[nodiscard]] Kind kind() const { return kind_; }
        [[nodiscard]] std::string errorDescription() const { return what(); }
        bool operator==(const Violation& other) const { return kind_ == other.kind_; }

    private:
        Kind kind_;
    };

    std::string nodeID;
    Base::UUID hostID;

    // Each throws its `Violation`.
    void verifyNodeID(std::string_view presented) const;
    void verifyHelloID(const Base::UUID& announced) const;
    /// The list must not know this host under another key.
    void verifyStored(std::span<const PairedHost> stored) const;

    /// Judges by the node ID when there is one, else by the UUID.
    [[nodiscard]] bool isSameComputer(const std::optional<std::string>& otherNodeID,
                                      const Base::UUID& otherHostID) const;

    auto operator<=>(const HostPin&) const = default;
};

constexpr std::size_t fingerprintLength = 24;

/// The start of a node ID as people compare it by eye: "ABCD-EF01-…".
[[nodiscard]] std::string nodeFingerprint(std::string_view nodeID);

} // namespace WimbraKit

#include "Quon/Quic/QuicSession.h"

#include <gtest/gtest.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <algorithm>

namespace {

/// Takes the place of the frames in the next packet that this thread seals and that has room for it.
thread_local Base::Bytes forgedFrames;

} // namespace

// Stands in front of the library's function, as ngtcp2 cannot be asked to write a frame that breaks its rules.
int ngtcp2_crypto_encrypt_cb(std::uint8_t* sealed, const ngtcp2_crypto_aead* aead,
                             const ngtcp2_crypto_aead_ctx* context, const std::uint8_t* plain, std::size_t size,
                             const std::uint8_t* nonce, std::size_t nonceSize, const std::uint8_t* header,
                             std::size_t headerSize) {
    Base::Bytes forged;
    if (!forgedFrames.empty() && forgedFrames.size() <= size) {
        forged.swap(forgedFrames);
        forged.resize(size);
        plain = forged.data();
    }
    return ngtcp2_crypto_encrypt(sealed, aead, context, plain, size, nonce, nonceSize, header, headerSize);
}

// The libraries beneath abort the process at some messages, which anyone can send before being approved.
namespace Quon {
namespace {

const Base::Bytes keyUpdate{GNUTLS_HANDSHAKE_KEY_UPDATE, 0, 0, 1, 0};

/// A dialler whose TLS messages and frames pass through the test's hands, face to face with an acceptor.
class HostileHandshake : public testing::Test {
protected:
    HostileHandshake() {
        current = this;
        gnutls_handshake_set_read_function(dialler_.tls().handle(), intercept);
    }

    void say(ngtcp2_crypto_level level, Base::ByteView message) {
        auto* reference = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(dialler_.tls().handle()));
        ASSERT_EQ(ngtcp2_conn_submit_crypto_data(reference->get_conn(reference), level, message.data(), message.size()),
                  0);
    }

    void sayFrames(Base::Bytes frames) {
        dialler_.outgoing().queueDatagram(frames);
        forgedFrames = std::move(frames);
    }

    /// Lets both talk for a while, and answers whether the acceptor ended the connection.
    bool isTurnedAway() {
        for (int round = 0; round < 10; ++round, now_ += 10ms) {
            const std::vector<Base::Bytes> asked = packetsOf(dialler_);
            std::vector<Base::Bytes> answered;
            try {
                for (const Base::Bytes& packet : asked) {
                    if (!acceptor) {
                        acceptor.emplace(listener_, identity_, OpeningPacket::parse(packet).value(),
                                         std::vector(1, alpn_), now_);
                    }
                    acceptor->receive(packet, now_);
                }
                answered = packetsOf(*acceptor);
            } catch (const Error&) {
                return true;
            }
            for (const Base::Bytes& packet : answered) {
                dialler_.receive(packet, now_);
            }
        }
        return false;
    }

    std::function<void(gnutls_handshake_description_t, Base::Bytes&)> tamper = [](auto, auto&) {};

private:
    static int intercept(gnutls_session_t, gnutls_record_encryption_level_t level, gnutls_handshake_description_t type,
                         const void* data, std::size_t size) {
        Base::Bytes message = Base::toBytes(Base::ByteView(static_cast<const std::uint8_t*>(data), size));
        current->tamper(type, message);
        current->say(ngtcp2_crypto_gnutls_from_gnutls_record_encryption_level(level), message);
        return 0;
    }

    std::vector<Base::Bytes> packetsOf(QuicSession& session) {
        std::vector<Base::Bytes> packets;
        session.expire(now_);
        session.flush(now_, [&](Base::ByteView packet) { packets.push_back(Base::toBytes(packet)); });
        return packets;
    }

    // GnuTLS hands its hook no pointer that is ours to choose.
    static inline HostileHandshake* current = nullptr;

    Time now_ = Time(1h);
    const Base::Bytes alpn_{1};
    const SecretKey key_ = SecretKey::generate();
    const TlsIdentity identity_{key_.nodeId(), key_};
    QuicSession::Listener listener_;
    QuicSession dialler_{listener_, identity_, key_.nodeId(), alpn_, now_};

protected:
    std::optional<QuicSession> acceptor;
};

TEST_F(HostileHandshake, AKeyUpdateAfterTheHandshakeIsIgnored) {
    ASSERT_FALSE(isTurnedAway());
    ASSERT_TRUE(acceptor->isEstablished());
    say(NGTCP2_CRYPTO_LEVEL_APPLICATION, keyUpdate);
    EXPECT_FALSE(isTurnedAway());
}

TEST_F(HostileHandshake, AHelloWithoutTransportParametersIsRefused) {
    tamper = [](auto type, Base::Bytes& message) {
        if (type == GNUTLS_HANDSHAKE_CLIENT_HELLO) {
            // The type of the extension and the first byte of its length.
            const Base::Bytes start{0x00, 0x39, 0x00};
            *std::ranges::search(message, start).begin() = 0xFA;
        }
    };
    EXPECT_TRUE(isTurnedAway());
}

Base::Bytes newConnectionId(std::uint8_t sequence, std::uint8_t retirePriorTo) {
    Base::Bytes frame{0x18, sequence, retirePriorTo, 8};
    Base::append(frame, Base::Bytes(8 + 16, sequence));
    return frame;
}

TEST_F(HostileHandshake, AConnectionIdCannotBeRetiredTwiceWhateverFrameComesFirst) {
    ASSERT_FALSE(isTurnedAway());
    const Base::Bytes covers[] = {
        {}, {0x01}, {0x02, 0, 0, 0, 0}, {0x31, 0x40, 1, 0x30}, {0x0e, 0, 0, 1, 0x30}, {0x1a, 0x30, 0, 0, 0, 0, 0, 0, 0},
    };
    for (Base::Bytes frames : covers) {
        for (const Base::Bytes& frame : {newConnectionId(20, 20), newConnectionId(19, 0), newConnectionId(19, 0)}) {
            Base::append(frames, frame);
        }
        sayFrames(frames);
        EXPECT_FALSE(isTurnedAway());
        EXPECT_TRUE(forgedFrames.empty());
    }
}

} // namespace
} // namespace Quon

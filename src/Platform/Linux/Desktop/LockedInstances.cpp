/*
 * Lets the first process of a user take a lock and open an inbox, and lets later ones send their
 * links there. `older` decides which of the two a process is, and it has to run before
 * `onActivation`, which watches nothing while there is no inbox. The sender needs only the folder,
 * since the inbox has a fixed name in it.
 */
#include "Platform/Linux/Desktop/LockedInstances.h"

#include "Base/Log.h"
#include "Base/Text.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>

// A request is one datagram: each link followed by a NUL.
namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "instances"};
constexpr std::size_t maxRequestLength = 64 * 1024;

Base::FileDescriptor openPrivateFolder(const Base::Path& path) {
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    Base::FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder || ::fchmod(folder.get(), S_IRWXU) != 0) {
        logger.error("Cannot tell whether Cavuno is running already: {}: {}", path.string(), std::strerror(errno));
        return {};
    }
    return folder;
}

/// Named through the folder's descriptor, because a socket's path is limited to 107 bytes and a home folder's is not.
struct InboxAddress : sockaddr_un {
    explicit InboxAddress(const Base::FileDescriptor& folder) : sockaddr_un{.sun_family = AF_UNIX} {
        // The structure starts zeroed and the copy leaves out its last byte, so the path always
        // ends in a NUL.
        fmt::format("/proc/self/fd/{}/inbox", folder.get()).copy(sun_path, sizeof sun_path - 1);
    }
    [[nodiscard]] const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(this); }
};

Base::FileDescriptor datagramSocket() {
    // Not blocking, so a sender fails at once when the inbox is full instead of hanging on a busy
    // instance.
    return Base::FileDescriptor(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

Base::FileDescriptor openInbox(const Base::FileDescriptor& folder) {
    const InboxAddress address(folder);
    ::unlink(address.sun_path); // Left by an instance that is gone, or the lock would not be ours.
    Base::FileDescriptor inbox = datagramSocket();
    if (::bind(inbox.get(), address.get(), sizeof address) != 0) {
        logger.error("Links opened from other programs will not arrive: {}", std::strerror(errno));
        return {};
    }
    return inbox;
}

} // namespace

// The lock file is opened relative to the folder, so `folder_` must stay declared before `lock_`.
LockedInstances::LockedInstances(Base::EventLoop& loop, const Folders& folders)
    : loop_(loop),
      folder_(openPrivateFolder(folders.logs / "Cavuno" / "Instance")),
      lock_(::openat(folder_.get(), "lock", O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR)) {}

// Once the inbox is open this returns at once. If only the inbox failed, the next call claims the
// lock again, which succeeds for the process that holds it, and tries to open the inbox anew.
std::vector<std::int32_t> LockedInstances::older() {
    while (lock_ && !inbox_) {
        struct flock claim{.l_type = F_WRLCK, .l_whence = SEEK_SET};
        if (::fcntl(lock_.get(), F_SETLK, &claim) == 0) {
            inbox_ = openInbox(folder_);
            break;
        }
        const bool isHeld = errno == EACCES || errno == EAGAIN;
        if (!isHeld || ::fcntl(lock_.get(), F_GETLK, &claim) != 0) {
            break; // A file system without locks.
        }
        // F_GETLK has replaced the claim with the holder's. F_UNLCK means that the holder went
        // away between the two calls, so the loop tries to take the lock itself.
        if (claim.l_type != F_UNLCK) {
            return {claim.l_pid};
        }
    }
    return {};
}

bool LockedInstances::activateOldest(const Links& links) {
    std::string request;
    for (const std::string& link : links) {
        request += link + '\0';
    }
    const InboxAddress address(folder_);
    return request.size() <= maxRequestLength &&
           ::sendto(datagramSocket().get(), request.data(), request.size(), 0, address.get(), sizeof address) >= 0;
}

Base::Hold LockedInstances::onActivation(std::function<void(const Links&)> handler) {
    if (!inbox_) {
        return {};
    }
    return loop_.watch(inbox_.get(), [this, handler = std::move(handler)] {
        // As long as the longest request that is sent, since the rest of a longer datagram would
        // be lost.
        std::string request(maxRequestLength, '\0');
        const ssize_t length = ::recv(inbox_.get(), request.data(), request.size(), 0);
        if (length >= 0) {
            request.resize(length);
            const std::vector<std::string_view> pieces = Base::split(request, '\0');
            // Every link ends in a NUL, so `a\0b\0` splits into `a`, `b` and an empty piece, which
            // is dropped.
            handler(Links(pieces.begin(), pieces.end() - 1));
        }
    });
}

} // namespace Platform

#pragma once

#include "Base/Bytes.h"
#include "Base/Task.h"

#include <functional>
#include <stdexcept>

namespace Platform {

/// Fetches documents and files from the web. Main thread only.
class HTTPClient {
public:
    struct Request {
        /// Only http and https are fetched, and no redirect leads from https to http.
        std::string url;
        /// The transfer is broken off with `TooLong` as soon as the body outgrows this.
        std::size_t maxLength = 0;
        /// Told how many bytes have arrived so far.
        std::function<void(std::size_t)> onProgress = {};
    };

    struct TooLong : std::runtime_error {
        TooLong() : runtime_error("The response is too long") {}
    };

    virtual ~HTTPClient() = default;

    /// The whole body of a successful response. Anything else throws, with a reason that can be shown.
    virtual Base::Task<Base::Bytes> get(Request request) = 0;
};

/// Whether `url` is an http or https address, and so can neither name a local file nor start a program.
[[nodiscard]] bool isWebURL(std::string_view url);

} // namespace Platform

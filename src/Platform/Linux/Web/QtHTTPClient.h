#pragma once

#include "Platform/HTTPClient.h"

namespace Platform {

/// HTTP through Qt Network, with the system's proxy settings and certificate authorities. Needs Qt's event loop.
class QtHTTPClient final : public HTTPClient {
public:
    Base::Task<Base::Bytes> get(Request request) override;
};

} // namespace Platform

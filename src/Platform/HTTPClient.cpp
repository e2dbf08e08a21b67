/*
 * Accepts a URL by its scheme, in either letter case, and refuses one with a space or control byte
 * in it.
 */
#include "Platform/HTTPClient.h"

#include "Base/Text.h"

#include <algorithm>

namespace Platform {

bool isWebURL(std::string_view url) {
    const std::string lowercase = Base::lowercased(url);
    return (lowercase.starts_with("http://") || lowercase.starts_with("https://")) &&
           std::none_of(url.begin(), url.end(), [](unsigned char byte) { return byte <= ' '; });
}

} // namespace Platform

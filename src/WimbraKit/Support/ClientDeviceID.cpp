/*
 * Moves a device UUID out of the user defaults into the store behind `persist`.
 */
#include "WimbraKit/Support/ClientDeviceID.h"

namespace WimbraKit::ClientDeviceID {

Base::UUID migrate(Platform::UserDefaults& defaults, std::string_view defaultsKey,
                   const std::function<bool(const Base::UUID&)>& persist) {
    const auto stored = Base::UUID::parse(defaults.get<std::string>(defaultsKey).value_or(""));
    const Base::UUID id = stored ? *stored : Base::UUID::random();
    // The old copy is removed only after `persist` succeeds, so a failure between the two steps
    // cannot lose the UUID.
    if (persist(id)) {
        defaults.remove(defaultsKey);
    } else {
        defaults.set(defaultsKey, id.text());
    }
    return id;
}

} // namespace WimbraKit::ClientDeviceID

// The front end: not yet listening.
#include "ClientSide.h"

namespace wendort {
std::unique_ptr<RemoteLink> OpenRemoteLink(RemotePoint&, const std::u16string&) {
    return nullptr;
}
} // namespace wendort

namespace wendotest {
std::uint16_t boundPort() {
    return 0;
}
} // namespace wendotest

// Links and unlinks one hop between two connection records as the wiring does: the sink face of
// the lower item, the upper item's connect call with it, then the lower item's connect call with
// the face answered, the records' link fields set after each.
#pragma once

#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"

namespace testsupport {

inline void LinkHop(zu::kestro::sig::ConnectionInfo& from, zu::kestro::sig::ConnectionInfo& to,
                    bool request) {
    zu::kestro::ISink* const sinkFace = to.owner->getSink();
    if (request) {
        zu::kestro::IRequestSource* const face = from.owner->connectRequestOutput(sinkFace);
        from.output = sinkFace;
        to.owner->connectRequestInput(face);
        to.requestInput = face;
        to.input = nullptr;
    } else {
        zu::kestro::ISource* const face = from.owner->connectOutput(sinkFace);
        from.output = sinkFace;
        to.owner->connectInput(face);
        to.input = face;
        to.requestInput = nullptr;
    }
}

inline void UnlinkHop(zu::kestro::sig::ConnectionInfo& from, zu::kestro::sig::ConnectionInfo& to) {
    from.owner->disconnectOutput();
    from.output = nullptr;
    to.owner->disconnectInput();
    to.input = nullptr;
    to.requestInput = nullptr;
}

} // namespace testsupport

/*
 * Passes stream, time-group and control calls on to a neighbour through links it does not own, so
 * a row of plain adapters answers like the item at its end. The connect calls store a link and
 * return the adapter's own face. Nothing looked up is kept: each question goes to the current
 * neighbour, so a relink shows in the next call.
 */
#include "zu/kestro/sig/OneToOne.h"

#include "zu/kestro/sig/WiringNodeCount.h"

namespace zu {
namespace kestro {
namespace sig {

OneToOne::OneToOne() noexcept {
    owner = this;
    CountWiringNodeMade();
}

ISink* OneToOne::connectInput(ISource* source) {
    input = source;
    return this;
}

ISink* OneToOne::connectRequestInput(IRequestSource* requestSource) {
    requestInput = requestSource;
    return this;
}

ISink* OneToOne::getSink() {
    return this;
}

ISource* OneToOne::connectOutput(ISink* sink) {
    output = sink;
    return this;
}

ISource* OneToOne::getSource() {
    return this;
}

IRequestSource* OneToOne::connectRequestOutput(ISink* sink) {
    return connectOutput(sink);
}

IRequestSource* OneToOne::getRequestSource() {
    return static_cast<ISource*>(this);
}

void OneToOne::disconnectInput() {
    // A request input left behind would still receive activate, deactivate and escape once the
    // full input is null.
    requestInput = nullptr;
    input = nullptr;
}

void OneToOne::disconnectOutput() {
    output = nullptr;
}

void OneToOne::release() {
    // Needs an adapter made with new; no member may be touched after this.
    delete this;
}

IStream* OneToOne::getReadable() {
    return input != nullptr ? input->getReadable() : nullptr;
}

ITimeGroup* OneToOne::getTimeGroup() {
    return input != nullptr ? input->getTimeGroup() : nullptr;
}

// The upstream control goes where a full input would take it, else up the request hop.
void OneToOne::activate() {
    // Both links can be set, since connectInput keeps the request input; the else makes sure just
    // one upstream call goes out.
    if (input != nullptr) {
        input->activate();
    } else if (requestInput != nullptr) {
        requestInput->activate();
    }
}

void OneToOne::deactivate() {
    if (input != nullptr) {
        input->deactivate();
    } else if (requestInput != nullptr) {
        requestInput->deactivate();
    }
}

void OneToOne::escape(IRequestSource::EscapeCommand command, const VarData& payload) {
    if (input != nullptr) {
        input->escape(command, payload);
    } else if (requestInput != nullptr) {
        requestInput->escape(command, payload);
    }
}

IStream* OneToOne::getWritable() {
    return output != nullptr ? output->getWritable() : nullptr;
}

void OneToOne::onTimeGroupChange(ITimeGroup* group) {
    if (output != nullptr) {
        output->onTimeGroupChange(group);
    }
}

OneToOne::~OneToOne() {
    CountWiringNodeGone();
}

} // namespace sig
} // namespace kestro
} // namespace zu

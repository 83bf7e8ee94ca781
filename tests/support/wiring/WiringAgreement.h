// Checks, for the end-point records of a wiring test, that everything the wiring keeps agrees:
// the peer sets with each other and with the chains, every hop's links on both sides, the fan
// nodes' lists with their branches, and the live-node count with the nodes the chains hold.
//
// From every end point that feeds a hop it walks every chain downstream, through adapters,
// splitters (each of their outputs) and mergers (from an input to its merger), to the end points
// the chains arrive at; those must be the end point's sinks. Each problem found is one line of
// the answer; an empty answer means all agrees.
#pragma once

#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/Vector.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

class WiringAgreement {
public:
    using Record = zu::kestro::sig::ConnectionInfo;

    // names[i] is how problems name ends[i].
    WiringAgreement(std::vector<Record*> ends_, std::vector<std::string> names_)
        : ends(std::move(ends_)), names(std::move(names_)) {}

    std::vector<std::string> problems() {
        found.clear();
        nodes.clear();
        for (std::size_t i = 0; i < ends.size(); ++i) {
            checkEnd(i);
        }
        const std::int32_t live = zu::kestro::sig::LiveWiringNodes();
        if (live != static_cast<std::int32_t>(nodes.size())) {
            found.push_back(std::to_string(live) + " live nodes, " + std::to_string(nodes.size()) +
                            " in the chains");
        }
        return found;
    }

private:
    std::string nameOf(const Record* record) const {
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (ends[i] == record) {
                return names[i];
            }
        }
        return "a node";
    }

    void checkEnd(std::size_t i) {
        Record& end = *ends[i];
        for (Record* const sink : *end.sinks) {
            if (sink->sources->count(&end) == 0) {
                found.push_back(names[i] + " lists " + nameOf(sink) + " as sink, not the other way");
            }
        }
        for (Record* const source : *end.sources) {
            if (source->sinks->count(&end) == 0) {
                found.push_back(names[i] + " lists " + nameOf(source) + " as source, not the other way");
            }
        }
        if (end.sources->empty() && (end.input != nullptr || end.requestInput != nullptr)) {
            found.push_back(names[i] + " is fed without a source");
        }
        if (end.sinks->empty() != (end.output == nullptr)) {
            found.push_back(names[i] +
                            (end.sinks->empty() ? " feeds a hop without a sink" : " has sinks, no output"));
        }
        std::set<const Record*> reached;
        walk(end, reached);
        const std::set<const Record*> sinks(end.sinks->begin(), end.sinks->end());
        if (reached != sinks) {
            found.push_back("the chains of " + names[i] + " reach " + std::to_string(reached.size()) +
                            " ends, not its " + std::to_string(sinks.size()) + " sinks");
        }
    }

    // The record whose item offers face, or null.
    Record* recordBehind(zu::kestro::ISink* face) {
        using namespace zu::kestro::sig;
        if (auto* const adapter = dynamic_cast<OneToOne*>(face)) {
            return adapter;
        }
        if (auto* const splitter = dynamic_cast<IOneToMany*>(face)) {
            return splitter;
        }
        if (auto* const input = dynamic_cast<IManySink*>(face)) {
            return input;
        }
        for (Record* const end : ends) {
            if (end->owner->getSink() == face) {
                return end;
            }
        }
        return nullptr;
    }

    // from's hop into next: next is fed by from's face, through exactly one kind of link.
    void checkHop(const Record& from, const Record& next) {
        const bool full = next.input != nullptr;
        const bool request = next.requestInput != nullptr;
        if (full == request) {
            found.push_back(nameOf(&next) + (full ? " has both inputs" : " has no input"));
        } else if (full ? next.input != from.owner->getSource()
                        : next.requestInput != from.owner->getRequestSource()) {
            found.push_back(nameOf(&next) + " is fed by another face than " + nameOf(&from) + "'s");
        }
    }

    void walk(const Record& from, std::set<const Record*>& reached) {
        using namespace zu::kestro::sig;
        zu::kestro::ISink* const face = from.output;
        if (face == nullptr) {
            if (nodes.count(&from) != 0) {
                found.push_back("a chain ends at a node without output");
            }
            return;
        }
        Record* const next = recordBehind(face);
        if (next == nullptr) {
            found.push_back("a chain from " + nameOf(&from) + " leads to an unknown face");
            return;
        }
        checkHop(from, *next);
        if (std::find(ends.begin(), ends.end(), next) != ends.end()) {
            reached.insert(next);
            return;
        }
        nodes.insert(next);
        if (auto* const splitter = dynamic_cast<IOneToMany*>(face)) {
            const zu::vor::Vector<zu::kestro::IDataItem*> outputs = splitter->getOutputs();
            if (outputs.size() < 2) {
                found.push_back("a splitter with " + std::to_string(outputs.size()) + " outputs");
            }
            for (zu::kestro::IDataItem* const item : outputs) {
                auto* const output = dynamic_cast<IManySource*>(item);
                nodes.insert(output);
                if (output->output == nullptr) {
                    found.push_back("a splitter output leads nowhere");
                }
                walk(*output, reached);
            }
        } else if (auto* const input = dynamic_cast<IManySink*>(face)) {
            auto* const merger = dynamic_cast<IManyToOne*>(input->getOutput());
            const zu::vor::Vector<zu::kestro::IDataItem*> inputs = merger->getInputs();
            if (inputs.size() < 2) {
                found.push_back("a merger with " + std::to_string(inputs.size()) + " inputs");
            }
            if (nodes.insert(merger).second) {
                for (zu::kestro::IDataItem* const item : inputs) {
                    if (dynamic_cast<Record*>(item)->requestInput == nullptr) {
                        found.push_back("a merger input is fed by nothing");
                    }
                }
            }
            walk(*merger, reached);
        } else {
            walk(*next, reached);
        }
    }

    std::vector<Record*> ends;
    std::vector<std::string> names;
    std::vector<std::string> found;
    std::set<const Record*> nodes;
};

} // namespace testsupport

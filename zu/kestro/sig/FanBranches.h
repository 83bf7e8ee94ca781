// What the two fan nodes share: the list of their branch items (a merger's inputs, a splitter's
// outputs) and the typed push stream that a branch class forwards to or takes from.
//
// Threads: the message thread only; no locks.
#pragma once

#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace sig {

// The push stream of a branch class: IWritable<T> or ITimeWritable<T>. Each branch class has its
// specialisation beside it, so a fan node knows its stream type before the branch class is
// complete.
template <typename Branch>
struct FanStream;

// The typed stream that sink offers, or null when there is no sink, no stream, or a stream of
// another value type or timing. Looked up once, when a hop is linked.
template <typename Stream>
Stream* WritableOf(ISink* sink) {
    return sink != nullptr ? dynamic_cast<Stream*>(sink->getWritable()) : nullptr;
}

// The branches of one fan node, in the order they were added. The node owns the list, not the
// branches. Walks go by index and read the size again at every step: a walk calls out of the
// node, and although the callers never change the list from there, no change can make it touch
// freed storage.
template <typename Branch>
class FanBranches {
public:
    std::uint32_t size() const noexcept { return list.size(); }
    Branch* operator[](std::uint32_t index) const noexcept { return list[index]; }

    // Appends branch, a new branch that nobody else knows. When the list cannot grow, branch is
    // released and the exception passes: nothing was added.
    void append(Branch* branch) {
        try {
            list.push_back(branch);
        } catch (...) {
            branch->release();
            throw;
        }
    }

    // Takes out the entry that is item and answers true; any other item, or null, changes nothing.
    bool remove(IDataItem* item) noexcept {
        for (std::uint32_t i = 0; i < list.size(); ++i) {
            if (static_cast<IDataItem*>(list[i]) == item) {
                list.erase(list.begin() + i);
                return true;
            }
        }
        return false;
    }

    // The branches as data items, in list order. When the copy cannot be made the exception
    // passes and the list is unchanged.
    zu::vor::Vector<IDataItem*> items() const {
        zu::vor::Vector<IDataItem*> result;
        result.reserve(list.size());
        for (std::uint32_t i = 0; i < list.size(); ++i) {
            result.push_back(list[i]);
        }
        return result;
    }

private:
    zu::vor::Vector<Branch*> list; // not owned
};

} // namespace sig
} // namespace kestro
} // namespace zu

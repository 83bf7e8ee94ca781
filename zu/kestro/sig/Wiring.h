// The wiring proper: joining a source item to a sink item through a chain of hops, and taking the
// chain apart again. Between the two ends the chain holds what their records ask for, in this
// order: a change filter, a loop guard, and one or two converters when types or timings differ.
//
// The functions keep no state of their own: the links of each hop live in the records of its two
// items, and which end points are connected lives in the peer sets of the end-point records.
// Both arguments are end-point records (made with an owner, so that they carry peer sets).
//
// Threads: the message thread only; no locks. The calls into the items (connect, disconnect,
// escape) run synchronously and may re-enter the items' own logic.
#pragma once

namespace zu {
namespace kestro {
namespace sig {

class ConnectionInfo;

// Connects source to sink, with request hops when request is true. True when they are connected
// afterwards, also when they already were (or a record of the same item already is); false,
// changing nothing, when the connection is refused: the sink has a full input already, the source
// cannot be a source or the sink cannot be a sink, or either record is no end-point record.
// Joining an end that is connected already would need a merger or a splitter: until the wiring
// splices those, that is refused too.
bool connect(ConnectionInfo& source, ConnectionInfo& sink, bool request);

// Removes the connection between the two and releases its adapters. Does nothing unless each
// record holds the other in its peer sets.
void disconnect(ConnectionInfo& source, ConnectionInfo& sink);

} // namespace sig
} // namespace kestro
} // namespace zu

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
// afterwards, also when they already were (or a record of the same item already is).
//
// A source that feeds a hop already gets a splitter behind it, a sink fed through a request hop
// already a merger in front of it; while one is spliced in, both ends of the connection it
// re-arranges receive the re-wiring flag (escape 4) true before and false after.
//
// False, changing nothing and sending no flag, when the connection is refused: the sink has a
// full input already; the new connection is a full one into a sink fed through a request hop; the
// source cannot be a source or the sink cannot be a sink; a fan node to be spliced in would have
// a value type outside 0 to 3; or either record is no end-point record.
bool connect(ConnectionInfo& source, ConnectionInfo& sink, bool request);

// Removes the connection between the two and releases its adapters and its branch items. A fan
// node left with one branch goes too, and the far end of that branch is joined directly (with the
// re-wiring flag around it). Does nothing unless each record holds the other in its peer sets.
void disconnect(ConnectionInfo& source, ConnectionInfo& sink);

} // namespace sig
} // namespace kestro
} // namespace zu

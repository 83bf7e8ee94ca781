// The steps of connect and disconnect (Wiring.h). Only the wiring calls them; they are declared
// here so that the steps can be tested one by one.
#pragma once

namespace zu {
namespace kestro {
namespace sig {

class ConnectionInfo;

// Joins one hop: from's owner feeds to's owner, through a request hop when request is true.
void link(ConnectionInfo& from, ConnectionInfo& to, bool request);
// Takes one hop apart: from forgets its output, to its input.
void unlink(ConnectionInfo& from, ConnectionInfo& to);
// True when source can be a source and sink can be a sink.
bool canConnect(const ConnectionInfo& source, const ConnectionInfo& sink);
// Builds the chain from source to sink, every hop of the given kind: filter, guard, converters,
// each only when wanted and makeable. False, with nothing made, when canConnect fails.
bool buildChain(ConnectionInfo& source, ConnectionInfo& sink, bool request);
// Takes the chain from `from` down: every hop through one-to-one adapters, then the last hop into
// to, which is trusted to be the chain's end; then releases each adapter once.
void unlinkChain(ConnectionInfo& from, ConnectionInfo& to);
// True when a record of sink's item is among source's sinks.
bool areConnected(const ConnectionInfo& source, const ConnectionInfo& sink);

} // namespace sig
} // namespace kestro
} // namespace zu

// The fan steps of connect and disconnect (Wiring.h): splicing a merger in front of a sink or a
// splitter behind a source when an end that is connected already gets a further peer, and taking
// the fan node out again when a disconnect leaves it with one branch.
//
// While a step re-arranges a connection it tells both end points with the re-wiring flag
// (escape 4, true before and false after), so that each takes the disconnects and connects of
// its own item in between for one continuing connection.
//
// Only the wiring calls these; they are declared here so that they can be tested one by one.
// They trust connect to have tested the pair first (canConnect, canGetMerger, canGetSplitter).
//
// Threads: the message thread only; no locks.
#pragma once

namespace zu {
namespace kestro {
namespace sig {

class ConnectionInfo;
class IManyToOne;
class IOneToMany;

// Sends the re-wiring flag into the item's own input stream, of the record's input type (of its
// output type when the input type names no value type), untimed or timed. Nothing when the item
// has no such stream.
void writeEscapeToSink(ConnectionInfo& record, bool flag);

// True when getOrInsertMerger can answer a merger for sink, which is fed through a request hop:
// there is one, or the chain into sink has a far end to rebuild and a merger of sink's input type
// can be made. connect asks before it splices anything.
bool canGetMerger(const ConnectionInfo& sink);
// The same for getOrInsertSplitter and source, which feeds a hop; of source's output type.
bool canGetSplitter(const ConnectionInfo& source);

// The merger in front of sink, which is fed through a request hop: the one found upstream, else a
// new one, spliced in, the old chain rebuilt into its first input. Null, changing nothing, when
// canGetMerger is false.
IManyToOne* getOrInsertMerger(ConnectionInfo& sink);
// The splitter behind source, which feeds a hop: the one found downstream, else a new one joined
// to source by a full chain, the old chain rebuilt from its first output with its old kind. Null,
// changing nothing, when canGetSplitter is false.
IOneToMany* getOrInsertSplitter(ConnectionInfo& source);

// The three fan cases of connect; each answers what buildChain answers for the new branch.
bool connectIntoMerger(ConnectionInfo& source, ConnectionInfo& sink);
bool connectFromSplitter(ConnectionInfo& source, ConnectionInfo& sink, bool request);
bool connectSplitterToMerger(ConnectionInfo& source, ConnectionInfo& sink);

// After a branch has gone: when one input is left, joins its far end to sink by a request chain
// and releases the input and the merger. The far end is the remaining source, or the splitter
// output the branch comes from.
void collapseMerger(IManyToOne& merger, ConnectionInfo& sink);
// After a branch has gone: when one output is left, joins source to its far end and releases the
// output and the splitter: by a full chain to the remaining sink, or by a request chain to the
// merger input the branch ends on.
void collapseSplitter(IOneToMany& splitter, ConnectionInfo& source);

} // namespace sig
} // namespace kestro
} // namespace zu

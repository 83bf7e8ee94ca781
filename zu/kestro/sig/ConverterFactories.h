// The converter factories: the wiring asks them for the converters a hop needs from the stream
// units of its two ends, and never names a converter class itself. The family follows the
// timings (the source's time-stamped output, flag 8; the sink's time-stamped input, flag 4), the
// pair the types (the source's output type A, the sink's input type B).
//
// A converter made here is new, unlinked and the caller's; it ends by its release(). Its record
// carries A as input type and B as output type, and its family's flags. A pair that no family
// has, or a code outside 0 to 3 on either side, gives null and allocates nothing. A failed
// allocation throws std::bad_alloc and leaves nothing made.
#pragma once

#include "zu/kestro/sig/StreamInfo.h"

namespace zu {
namespace kestro {
namespace sig {

class OneToOne;

// The four families, each over its pairs: VarData on one side and a value type on the other; the
// two timing families also take the four pairs of one type. Only the source's output type and the
// sink's input type are read.
OneToOne* newConvertWR2WR(const StreamInfo* source, const StreamInfo* sink);
OneToOne* newConvertTWTR2TWTR(const StreamInfo* source, const StreamInfo* sink);
OneToOne* newConvertTWTR2WR(const StreamInfo* source, const StreamInfo* sink);
OneToOne* newConvertWR2TWTR(const StreamInfo* source, const StreamInfo* sink);

// The one converter between two ends, or null when they need none (one type and one timing) or
// no converter joins them. Ends of different timing always get one, also of one type.
OneToOne* newConverter(const StreamInfo* source, const StreamInfo* sink);

// The converters of a hop, in chain order. Two types that are both other than VarData and differ
// take two steps through VarData: first from the source to VarData with the whole timing change,
// then from the first converter's own record to the sink. Otherwise first is newConverter's answer
// and second null. When no first converter can be made, no second is asked for and both are null;
// the hop is then built without converters.
void newConverters(const StreamInfo* source, const StreamInfo* sink, OneToOne*& first, OneToOne*& second);

} // namespace sig
} // namespace kestro
} // namespace zu

// Beacon.mnd: a monad library of "tag", the name of the engine's own class, and "Beacon".
#include "support/monads/ReportingLibrary.h"

extern "C" IMonadLibrary* zu_monads_beacon_NewMonadLibrary() {
    return NewReportingLibrary("Beacon", {u"tag", u"Beacon"});
}

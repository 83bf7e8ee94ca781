// Horn.mnd: a monad library of "Horn" and "siren", a name Alarm.MND also offers (as "Siren").
#include "support/monads/ReportingLibrary.h"

extern "C" IMonadLibrary* zu_monads_horn_NewMonadLibrary() {
    return NewReportingLibrary("Horn", {u"Horn", u"siren"});
}

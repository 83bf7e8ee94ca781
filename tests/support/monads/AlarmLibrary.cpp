// Alarm.MND: a monad library of two classes, "Alarm" and "Siren".
#include "support/monads/ReportingLibrary.h"

extern "C" IMonadLibrary* zu_monads_alarm_NewMonadLibrary() {
    return NewReportingLibrary("Alarm", {u"Alarm", u"Siren"});
}

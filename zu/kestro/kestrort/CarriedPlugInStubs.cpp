// Stand-ins for the entries of the plug-ins the module carries, linked only into the loadable
// module until each plug-in is built: each answers null, so the loader enters nothing for it.
// Each is deleted when its plug-in defines the real entry.
#include "zu/kestro/plugin/CarriedPlugIns.h"

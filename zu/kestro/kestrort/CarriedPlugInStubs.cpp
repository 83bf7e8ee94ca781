// Held the stand-ins of the carried plug-ins' entries while those plug-ins were being built; every
// carried plug-in now defines its real entry in the engine archive, so nothing is left here. The
// file stays only as the loadable module's own source until the module's build names another.
#include "zu/kestro/plugin/CarriedPlugIns.h"

// Must not compile where the program's units and the flat button do: the layer's glue to Qt is
// out of their reach.
#include "Widgets.h"

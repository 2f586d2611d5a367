// Must not compile where the program's units, the flat button and the portable core are
// compiled: Qt is the business of the Qt back end alone.
#include <QWidget>

// Must not compile where the program's units and the flat button do: Qt is the class layer's own.
#include <QWidget>

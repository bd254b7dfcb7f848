// A component that reaches past the platform to Qt's widgets.
#include "ToolCtrlsEh.h"
#include <QWidget>

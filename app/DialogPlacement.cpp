#include "DialogPlacement.h"

ScreenPoint CentredOneThirdDown(MonitorArea monitor, int dialogWidth, int dialogHeight)
{
    return {monitor.left + (monitor.width - dialogWidth) / 2, monitor.top + (monitor.height - dialogHeight) / 3};
}

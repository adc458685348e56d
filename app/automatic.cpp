#include "automatic.h"

void runAutomaticProcessing(QWidget *)
{
}

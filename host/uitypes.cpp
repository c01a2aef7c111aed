#include "host/uitypes.h"

void registerKavriTypes()
{
}

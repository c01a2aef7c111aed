#include "service/time.h"

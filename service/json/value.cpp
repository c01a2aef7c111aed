#include "service/json/value.h"
